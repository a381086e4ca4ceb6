#include "song/CheckedFileWriting.h"

#include <cstdio>

namespace mv
{
bool writeFileChecked (const juce::File& file, const void* data, size_t size)
{
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;

    // The stream opens at the end of what the file already holds.
    if (out.getPosition() != 0 && !(out.setPosition (0) && out.truncate().wasOk()))
        return false;

    const bool written = size == 0 || out.write (data, size);
    out.flush();
    return written && out.getStatus().wasOk();
}

bool writeTextFileChecked (const juce::File& file, const juce::String& text)
{
    return writeFileChecked (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool moveFileOver (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool replaceFileThroughTemporary (const juce::File& target, const void* data, size_t size)
{
    const auto temporary = target.getSiblingFile (target.getFileName() + ".tmp");

    // Whatever an earlier crash left under the temporary name goes first, so that a link
    // standing there is never written through.
    if (temporary.existsAsFile() || temporary.isSymbolicLink())
        temporary.deleteFile();

    if (writeFileChecked (temporary, data, size) && moveFileOver (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}

bool replaceFileThroughTemporary (const juce::File& target, const juce::String& text)
{
    return replaceFileThroughTemporary (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace mv
