// "catalogue.json" as the help server sends it: every kept package has a language and a file
// name that cannot become a path outside the install folder.

#include "settings/OfflineHelp.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 ((const char*) data, (int) size);
    for (const auto& pack : mv::tutorial::readHelpCatalogue (text))
    {
        if (pack.lang.isEmpty()
            || !pack.lang.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-"))
            std::abort();
        if (pack.file.isEmpty() || pack.file.containsAnyOf ("/\\:") || pack.file.startsWithChar ('.'))
            std::abort();
        if (pack.sha256 != pack.sha256.toLowerCase())
            std::abort();
    }
    return 0;
}
