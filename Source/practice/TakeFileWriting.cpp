#include "practice/TakeFileWriting.h"

#include <cstdio>

namespace mv
{
bool writeTextFileChecked (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;

    // The stream opens at the end of what the file already holds.
    if (out.getPosition() != 0 && !(out.setPosition (0) && out.truncate().wasOk()))
        return false;

    const auto utf8 = text.toUTF8();
    const bool written = out.write (utf8.getAddress(), utf8.sizeInBytes() - 1);
    out.flush();
    return written && out.getStatus().wasOk();
}

bool moveFileOver (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool replaceFileThroughTemporary (const juce::File& target, const juce::String& text)
{
    const auto temporary = target.getSiblingFile (target.getFileName() + ".tmp");

    // Whatever an earlier crash left under the temporary name goes first, so that a link
    // standing there is never written through.
    if (temporary.existsAsFile() || temporary.isSymbolicLink())
        temporary.deleteFile();

    if (writeTextFileChecked (temporary, text) && moveFileOver (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}
} // namespace mv
