#pragma once

/** The symbol of a chosen chord, spelt as its notes are written: the last stage of the
    recognition (ChordRecognition.h).

    The root is named as the notes of its class are written in the span ("D#aug" over a passage
    written with D sharp), else from the written letters of its other tones (a chord's tones
    stack in thirds: a written E and G make the root under them a C sharp), else as the key
    writes it. Chords of equal intervals (diminished sevenths, augmented triads) take as root the
    tone under which the written notes stack in thirds. The bass is named the same way.

    Pure functions; any thread. */

#include "ChordChoice.h"

namespace mv
{
/** The root that the written notes make of a chord of equal intervals; `choice.root` otherwise. */
int rootByWrittenThirds (const ChordChoice& choice, const ChordSpan& span);

/** The symbol, e.g. "C#dim7/G"; the bass after "/" when asked for, when it is another tone of
    the chord, or any bass under a chord it does not belong to (a pedal). */
juce::String spellChord (const ChordChoice& choice, const ChordSpan& span, const ChordKey& key,
                         bool withBass);
} // namespace mv
