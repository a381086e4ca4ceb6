#pragma once

/** A key that one hand holds while the other strikes it: the piano has one key, so the held
    note sounds until the strike, and the lesson, the sound and the falling notes take it so;
    the page prints what the composer wrote, the held note whole (its `writtenLength`) beside the
    other hand's notes.

    Pure functions; any thread. */

#include "Song.h"

#include <optional>

namespace mv
{
/** The length a note is printed with: its written length when that is the longer. */
double writtenLengthOf (const SongNote& note);

/** Cuts each note of one hand where a note of another hand strikes its key after it starts and
    before it ends, keeping its whole length as written. Notes that start together, and notes of
    one hand, are left as they are. The notes need not be sorted; their order is kept. */
void cutKeysStruckByTheOtherHand (std::vector<SongNote>& notes);

/** The song as its page prints it: every note at its written length, in the same places of the
    same list (so note indices agree with the song's). Nothing when every note is written as it
    sounds. */
std::optional<Song> songAsWritten (const Song& song);
} // namespace mv
