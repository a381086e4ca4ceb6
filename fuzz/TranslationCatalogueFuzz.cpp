// A translation catalogue ("<code>.json"), with its texts used as the program uses them.

#include "i18n/Translation.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto catalogue = mv::i18n::catalogueFromText (std::string_view ((const char*) data, size));
    for (const auto& [key, entry] : catalogue)
    {
        mv::i18n::substituteArgs (entry.plainText, { "1", juce::String::charToString (0x1F3B9) });
        for (const auto& [form, text] : entry.forms)
            mv::i18n::substituteArgs (text, { "2" });
    }
    return 0;
}
