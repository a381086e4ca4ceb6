#pragma once

/** File-system steps that never overwrite and never follow symbolic links, for moving the
    learner's folders about.

    juce::File::moveFileTo silently copies and deletes across file systems and replaces an
    existing target; copyDirectoryTo follows links. These work on the entries themselves.
    Any thread; each call is one blocking file-system operation (or a walk for the copy).
*/

#include <juce_core/juce_core.h>

namespace mv::safefiles
{
/** True when the entry exists, a symbolic link counting as itself even when it points nowhere. */
bool entryExists (const juce::File& item);

/** rename(2) that fails instead of replacing an existing `to` (renameat2 RENAME_NOREPLACE;
    where the file system lacks it, a check just before a plain rename). Fails across file
    systems. True when `from` now has the name `to`. */
bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

/** Copies a file, a symbolic link (as a link) or a folder with everything in it to `to`, which
    must not exist. On failure part of the copy may be left behind. */
bool copyKeepingLinks (const juce::File& from, const juce::File& to);

/** Deletes the entry and, for a real folder, everything in it; links are removed, never
    followed. True when nothing is left under that name. */
bool deleteWithoutFollowingLinks (const juce::File& item);
} // namespace mv::safefiles
