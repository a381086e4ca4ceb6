#pragma once

/** Replacing a file so that a failure never leaves a truncated file in place of a good one.

    juce::File::replaceWithText ignores write errors and would move a truncated temporary
    file over the target; juce::File::moveFileTo falls back to copying. These functions check
    the opening, every write, the flush (which reaches the disk) and the stream's status, and
    only ever rename within one folder. Every writer of the program's files goes through
    replaceFileThroughTemporary: Luam songs, takes and their index, exported scores.

    Any thread, as long as no other writes the same files.
*/

#include <juce_core/juce_core.h>

#include <functional>

namespace mv
{
/** Writes the bytes to `file`, replacing what it held; true only when opening, every write
    and the flush succeeded. */
bool writeFileChecked (const juce::File& file, const void* data, size_t size);

/** The text's UTF-8 bytes (no byte order mark, line ends as they are). */
bool writeTextFileChecked (const juce::File& file, const juce::String& text);

/** Renames `from` over `to` (both in the same folder), replacing `to` in one step. */
bool moveFileOver (const juce::File& from, const juce::File& to);

/** Writes the bytes to the target's name with ".tmp" appended, then moves that over the
    target. On failure the temporary file is deleted and the target is left as it was. */
bool replaceFileThroughTemporary (const juce::File& target, const void* data, size_t size);

/** The same for content written piece by piece: writeContent gets the temporary file's stream,
    emptied, and returns false to give up (the temporary is then deleted and the target left
    alone). The stream's own failures are caught by the flush and status checks after it. */
bool replaceFileThroughTemporary (const juce::File& target,
                                  const std::function<bool (juce::OutputStream&)>& writeContent);

/** The same with the text's UTF-8 bytes. */
bool replaceFileThroughTemporary (const juce::File& target, const juce::String& text);
} // namespace mv
