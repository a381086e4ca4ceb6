#pragma once

#include <juce_core/juce_core.h>

namespace taketest
{
/** A fresh folder of the test's own, removed with everything in it at the end. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("qp-takes-", ""))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace taketest
