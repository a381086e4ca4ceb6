#pragma once

/** The symbol of a chosen chord, spelt as its notes are written: the last stage of the
    recognition (Recognition.h).

    Root and bass are named as the notes of their class are written in the span ("D#aug" over a
    passage written with D sharp), else as the key writes them. Chords of equal intervals
    (diminished sevenths, augmented triads) take as root the tone over which the written notes
    stack in thirds (C# E G Bb is C#dim7, whichever of them is lowest).

    Pure functions; any thread. */

#include "Choice.h"

namespace mv
{
/** The root that the written notes make of a chord of equal intervals; `choice.root` otherwise. */
int rootByWrittenThirds (const ChordChoice& choice, const ChordSpan& span);

/** The symbol, e.g. "C#dim7/G"; the bass after "/" when asked for, when it is another tone of
    the chord, or any bass under a chord it does not belong to (a pedal). */
juce::String spellChord (const ChordChoice& choice, const ChordSpan& span, const ChordKey& key,
                         bool withBass);
} // namespace mv
