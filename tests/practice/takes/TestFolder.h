#pragma once

#include <juce_core/juce_core.h>

namespace taketest
{
/** A fresh folder of the test's own, removed with everything in it at the end. The name is
    random: test processes run side by side and must never share a folder. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::createTempFile ("qp-takes"))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace taketest
