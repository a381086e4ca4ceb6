#pragma once

/** The chord a span's notes make in its key: the candidates and the choice, the third stage of
    the recognition (Recognition.h), after the span (Span.h) and its key (Key.h).

    - Three classes or more heard as chord tones: every root and shape of the vocabulary is
      weighed by how much of the voices it holds against what it leaves out (the bass counting
      as half a voice, passing notes little, a note leaning on a chord tone less, a chord tone
      left out more), by its bass (the root best, another chord tone well, a foreign bass as a
      pedal under it poorly), by its tones (a seventh only when heard as a chord tone; a sixth,
      an added ninth, a suspension or a major seventh only when firm; a missing fifth costs
      little, a missing third is taken from the key; most of its tones must sound) and by the
      key (its own chords first, plain triads and sevenths before coloured chords). In a second
      half, the first half's chord (or its seventh chord) going on over a new bass or the same
      pedal weighs more, the more so when the accompaniment's chord has not changed.
    - Two classes or one (in octaves, with other voices around): the key completes them, as a
      teacher does: a bare fifth or a fourth is the key's triad on its root, a third or a sixth
      the key's triad that holds both (tonic, dominant and subdominant first, the bass as root
      when that triad is major or minor), a seventh sounding over the bass the key's seventh
      chord there (a minor seventh over a bass whose triad is major or minor a dominant's), a
      second sounding over the bass its suspended chord; a bass moving by step
      names its own chord. A second half of a bar that only adds the fifth in the bass, or the
      seventh, to the first half's chord (its first beat belonging to it) keeps that chord.
    - A single line names no chord unless it leaps through one (an arpeggio).
    - A line with chromatic neighbours (notes outside the key) over a held tonic pedal decorates
      the tonic chord.

    Pure functions; any thread. */

#include "Key.h"
#include "Span.h"
#include "Templates.h"

#include <optional>

namespace mv
{
struct ChordChoice
{
    int root = 0;                         // pitch class
    const ChordTemplate* shape = nullptr; // a row of the vocabulary
    int bass = -1;                        // pitch class under the chord, -1 for none (a line)
    bool completed = false;               // named from two classes or one, completed from the key
};

/** The chord of the span in the key, or nothing. `before`, when given, is the chord of the
    first half of the bar whose second half this span is. */
std::optional<ChordChoice> chooseChord (const ChordSpan& span, const ChordKey& key, int vocabulary,
                                        const ChordChoice* before = nullptr);

/** The chord a bass line alone names on one of its notes, as a teacher reads a ground bass: the
    key's major or minor triad on it, else the key's triad that holds it. */
std::optional<ChordChoice> chordOnBass (int bassClass, const ChordKey& key, int vocabulary);

/** The tones of a chord as bits (bit 0 for C). */
uint16_t tonesOf (int root, const ChordTemplate& shape);
} // namespace mv
