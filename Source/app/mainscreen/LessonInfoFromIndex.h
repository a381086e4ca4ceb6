#pragma once

/** Lesson texts kept beside song files: a teacher or a course may write the instruction,
    subtitle and level of each exercise once in an "index.json" near the files instead of in
    every song. When a song file is opened from outside (the file chooser, the snapshot mode),
    the nearest index that names the file completes the song.

    Only the exercise index's "exercises" array is read: each entry names a song file by a path
    ("/" or "\" separated) relative to some folder, and carries "prompt" or "instructions",
    "subtitle", "levelText", "level" and "hands".

    Pure apart from reading the index files; any thread.
*/

#include "song/Song.h"

#include <juce_core/juce_core.h>

namespace mv
{
/** Looks for "index.json" in the song file's folder, its parent and its grandparent, nearest
    first. The first entry that names the file (its path ending, case ignored, with "/" and the
    entry's whole path) copies its texts into song: the instruction ("prompt", or "instructions"
    when the prompt is empty), subtitle, level text, level and hands. Title, notes and everything
    else stay as the file gave them. A missing or unreadable index, or one without a matching
    entry, lets the search go on upwards. True when an entry matched; song untouched otherwise. */
bool lessonInfoFromIndex (const juce::File& songFile, Song& song);

/** The matching step for one parsed index: songPath is the song file's full path. True, with
    song completed, when an entry of index's "exercises" names the file. */
bool lessonInfoFromExercises (const juce::var& index, const juce::String& songPath, Song& song);
} // namespace mv
