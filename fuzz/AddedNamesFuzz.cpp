// Feeds arbitrary names, as a URL or an added folder hands them over, to the naming rules of
// adding: whatever the name, the staged file and every numbered name stay in their folder.

#include "library/ScoreAdding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;

    const auto name = juce::String::createStringFromData (data, (int) size);
    const juce::File folder ("/nonexistent/qp-fuzz/staging");

    const auto staged = mv::stagingFileFor (folder, name);
    if (staged.getParentDirectory() != folder)
        std::abort();

    auto numbered = staged;
    for (int i = 0; i < 3; ++i)
    {
        numbered = mv::nextNumberedFile (numbered);
        if (numbered != juce::File() && numbered.getParentDirectory() != folder)
            std::abort();
    }
    return 0;
}
