#pragma once

/** Where a moment falls among a song's notes, for the chord analysis.

    The analysis reads a song's spans in order, each a little after the one before, and asks for
    the first note of each: sought from where the last search of the same kind ended, in a few
    steps instead of a search of the whole song. Each kind of search keeps its own cursor, one per
    thread (thread_local), so searches that move apart do not pull each other back. */

#include "song/Song.h"

#include <vector>

namespace mv
{
/** Where a search of one list of notes ended. Any cursor suits any list: one last used on another
    list starts again from the middle. */
struct NoteCursor
{
    const SongNote* list = nullptr;
    size_t size = 0, at = 0;
};

/** The first of `notes` (sorted by start) that starts at `start` or after it: what std::lower_bound
    finds comparing starts. */
std::vector<SongNote>::const_iterator firstNoteFrom (const std::vector<SongNote>& notes, double start,
                                                     NoteCursor& cursor);
} // namespace mv
