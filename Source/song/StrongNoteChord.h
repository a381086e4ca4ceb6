#pragma once

/** The chord of a span in which notes move: a melody over a bass, a scale, a broken chord.

    Weighing every pitch class only by how long it sounds names the passing notes of a melody
    as if they were chord tones: G F E D over a held G comes out "Em7/G", a G major scale
    "Gadd9". A teacher listens to the bass and to the notes on the strong beats instead and
    names the simplest chord that holds them. This stage does the same:

    - each note weighs its time in the span times the accent of its onset: 1 when it sounds at
      the span's start (struck there or held into it), 1/2 when struck later on a beat, 1/4
      between beats;
    - a key is held when it sounds (struck once or again) through more than half of the span;
      the strong notes are the held keys, or, with none, those sounding at the span's start,
      or those struck first in it;
    - a triad or seventh of the plain template match whose every tone sounds and which holds
      the strong notes is kept: broken chords spell their chord out;
    - a held bass (the lowest held key sounding at the span's start) carries its own chord when
      that chord holds every key still held at the span's end: the melody above it passes, and
      a missing third is taken from the key. Only when the bass's own third is silent do notes
      that spell out a whole chord over it name that chord instead (a broken chord over a
      pedal);
    - otherwise the chord is a triad or seventh that holds every strong note;
    - a major or minor triad may lack its fifth; diminished and augmented shapes need every
      tone; a seventh chord is named only when its seventh is a strong note or sounds at the
      span's start beside another strong note, and every other tone but its fifth sounds (on
      the bass, its third may be missing too): a passing note never makes a seventh;
    - among the candidates, the one holding the most weight wins, then the one on the held
      bass, then the key's main chords (I, IV, V, V7, vi), then chords of the key's major
      scale, then one whose root is a strong note, then the simpler row, then the lower root.

    recogniseChord() runs this stage where notes are struck within the span, and where the
    template match names nothing over two keys or more (a bass doubled in octaves); held chords
    keep the template match. Pure functions; any thread. */

#include "ChordRecognition.h"

#include <array>
#include <cstdint>
#include <optional>

namespace mv
{
/** What a span's notes give the recognition, gathered in one pass over them. Pitch-class sets
    are masks of 12 bits, bit 0 for C. */
struct SpanProfile
{
    std::array<double, 12> duration{}; // time each pitch class sounds within the span
    std::array<double, 12> weight{};   // the same times scaled by the accent of each onset
    uint16_t atStart = 0;              // sounding at the span's start
    uint16_t held = 0;       // a key sounding (struck once or again) through more than half the span
    uint16_t sustained = 0;  // held, and still sounding at the span's end
    uint16_t firstOnset = 0; // struck at the earliest onset within the span
    int lowest = -1;         // lowest pitch sounding in the span, -1 for none
    int heldBass = -1;       // lowest held pitch that sounds at the span's start
    bool moving = false;     // a note is struck after the span's start
    int keys = 0;            // distinct pitches sounding in the span
};

/** A root (pitch class) and a template of the vocabulary. */
struct ChordMatch
{
    int root = 0;
    const ChordTemplate* shape = nullptr;
};

/** The profile of [from, to): `notes` sorted by start, only notes starting less than
    `lookBehind` beats before the span looked at, a beat of `beatLength` quarter beats. */
SpanProfile profileOfSpan (const std::vector<SongNote>& notes, double from, double to, double lookBehind,
                           double beatLength);

/** The strong-note chord of a moving span, or nothing when no triad or seventh of the
    vocabulary (1 simple: triads only) holds every strong note. `templateMatch`, the answer of
    the plain template match, is kept when it is a triad or seventh whose every tone sounds and
    which holds the strong notes: broken chords spell their chord out. */
std::optional<ChordMatch> strongNoteChord (const SpanProfile& span, int vocabulary, int keyFifths,
                                           const std::optional<ChordMatch>& templateMatch);
} // namespace mv
