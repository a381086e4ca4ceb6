#include "song/CheckedFileWriting.h"

#include <cstdio>

namespace mv
{
namespace
{
bool writeThroughChecked (const juce::File& file,
                          const std::function<bool (juce::OutputStream&)>& writeContent)
{
    juce::FileOutputStream out (file);
    if (!out.openedOk())
        return false;

    // The stream opens at the end of what the file already holds.
    if (out.getPosition() != 0 && !(out.setPosition (0) && out.truncate().wasOk()))
        return false;

    const bool written = writeContent (out);
    out.flush();
    return written && out.getStatus().wasOk();
}
} // namespace

bool writeFileChecked (const juce::File& file, const void* data, size_t size)
{
    return writeThroughChecked (file, [&] (juce::OutputStream& out)
                                { return size == 0 || out.write (data, size); });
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
    return replaceFileThroughTemporary (target, [&] (juce::OutputStream& out)
                                        { return size == 0 || out.write (data, size); });
}

bool replaceFileThroughTemporary (const juce::File& target,
                                  const std::function<bool (juce::OutputStream&)>& writeContent)
{
    // Built from the full path, not through getSiblingFile, which reads a name beginning with
    // "~" as a home folder and would put the temporary somewhere else.
    const juce::File temporary (target.getFullPathName() + ".tmp");

    // Whatever an earlier crash left under the temporary name goes first, so that a link
    // standing there is never written through.
    if (temporary.existsAsFile() || temporary.isSymbolicLink())
        temporary.deleteFile();

    if (writeThroughChecked (temporary, writeContent) && moveFileOver (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}

bool replaceFileThroughTemporary (const juce::File& target, const juce::String& text)
{
    return replaceFileThroughTemporary (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace mv
