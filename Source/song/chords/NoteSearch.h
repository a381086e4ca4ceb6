#pragma once

/** Where a moment falls among a song's notes, for the chord analysis.

    The analysis reads a song's spans in order, each a little after the one before, and asks for
    the first note of each: sought from where the calling thread's last search in the same list
    ended, in a few steps instead of a search of the whole song. Any thread; each keeps its own
    place. */

#include "song/Song.h"

#include <vector>

namespace mv
{
/** The first of `notes` (sorted by start) that starts at `start` or after it: what std::lower_bound
    finds comparing starts. */
std::vector<SongNote>::const_iterator firstNoteFrom (const std::vector<SongNote>& notes, double start);
} // namespace mv
