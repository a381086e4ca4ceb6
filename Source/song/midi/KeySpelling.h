#pragma once

/** Spelling of notes that come without one (a MIDI file gives keys, not letters): each black
    key is written as the key of its passage writes it, the key the chord names are heard in
    (song/chords/Key.h), so that a C-minor piece reads B flat and A flat. Notes that already carry a
    spelling keep it, and the chord names then follow the written notes.

    Pure functions; any thread. */

#include "song/Song.h"

#include <vector>

namespace mv
{
/** The key signature (-6 to 6) whose major scale holds the most of the notes' time: the one a
    piece most likely has when its file names none. Ties go to the fewer sharps or flats. */
int signatureOfNotes (const std::vector<SongNote>& notes);

/** Gives every black-key note of spelling 0 the spelling of its bar's passage key (the bar
    with one bar on either side, as the chord names hear it), in the song's key signature or,
    when the file gave none (`signatureGiven` false), in signatureOfNotes(). The notes must be
    sorted. */
void spellFromPassageKeys (Song& song, bool signatureGiven);
} // namespace mv
