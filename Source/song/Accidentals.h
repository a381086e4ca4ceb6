#pragma once

/** Which accidental a note is drawn and named with, and the note-writing setting.

    In simple writing a key always carries the same name (white keys never altered, black keys
    sharp or flat by the key signature unless the song gives a single sharp or flat); in
    solfège writing a note is named as the score spells it, double alterations included. The
    Luam writer always asks for the note as written. Any thread. */

#include "Song.h"

namespace mv
{
/** Stored under the settings key "noteWriting" as "simple" or "solfege". */
enum class NoteWriting
{
    simple = 0,
    solfege = 1
};

/** The pitch class (0..11) of a capital note letter C D E F G A B, or -1 for any other character. */
int letterPitchClass (int letter);

/** Pitch class 1, 3, 6, 8 or 10 (negative pitches wrap: -1 is B, -11 is C sharp). */
bool isBlackKey (int pitch);

/** The alteration (-2 to +2) to show for a pitch written with `spelling`. */
int pitchAlteration (int pitch, int spelling, bool preferFlats, NoteWriting writing);

/** pitchAlteration of the note, preferring flats in flat keys. */
int noteAlteration (const SongNote& note, int keyFifths, NoteWriting writing);

/** The note name in the UI language, black keys as sharps. */
juce::String pitchName (int pitch);

/** The same with black keys as flats when `flats` is true. */
juce::String pitchNameWithFlats (int pitch, bool flats);

/** "solfege" gives solfege (exact comparison); any other text gives simple. */
NoteWriting noteWritingFromName (const juce::String& name);
juce::String noteWritingName (NoteWriting writing);
} // namespace mv
