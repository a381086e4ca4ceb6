#pragma once

/** The stable sort of a song's notes by start, then pitch, then hand (Song::sort), done in the
    time the notes' order allows.

    Readers hand their notes over nearly in order: one list per track or hand, each running
    forward in time, with the notes of a chord in whatever order they were written. The notes
    are taken as such runs: the few notes of each chord are put in order among themselves, then
    the runs are merged, each merge keeping the earlier run's notes first. The result is the
    stable sort's, in time n log (runs) instead of n log n; notes in no such order (many short
    runs, or a start that is not a number, where the order is no true ordering) get the stable
    sort itself. Any thread. */

#include "Song.h"

#include <vector>

namespace mv
{
void sortNotes (std::vector<SongNote>& notes);

/** The notes of several lists in the song's order: what the stable sort gives for the lists'
    notes one list after another. Lists that run forward in time, as a track's notes do, are
    merged into the result directly, with no copy of all the notes besides it. The lists may be
    left changed. */
std::vector<SongNote> mergedNotes (std::vector<std::vector<SongNote>*> lists);
} // namespace mv
