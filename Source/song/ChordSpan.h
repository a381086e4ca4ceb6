#pragma once

/** What the notes of a span give the chord analysis, heard as a teacher hears them: the first
    stage of the recognition (ChordRecognition.h).

    - The bass: the lowest note struck alone (or in octaves) that sounds longest in the span, by
      the weight of its beat; a bass struck earlier in the bar carries on under chords of the
      accompaniment above it (a bass and the chords it holds up, as in a march).
    - The upper voices, by pitch class: each note weighs the time it sounds in the span times
      the accent of where it is heard first (the bar's downbeat, its middle, a beat, between
      beats). A note approached and left by step in its own line is a passing or neighbour
      note; a note on a strong beat that falls by step onto a note heard after it in the span
      leans on it (an appoggiatura). Both are kept apart from the chord tones.
    - The classes heard as chord tones: the bass, notes sounding from the span's start or struck
      on a strong beat, notes struck with other classes in the same hand, bass-line notes on the
      beat, classes held through half the span or struck again and again (a figure breaking the
      chord); never a passing or leaning note. A passing note is no longer than the longer of
      its neighbours, and a note that a new bass harmonises through the whole span never passes.
    - The texture: a single line (never two classes at once) names no chord unless it leaps
      through a chord over a whole bar (an arpeggio); a bass alone in octaves does where other
      voices sound together within two bars of it.
    - The written spelling of each class, for naming the chord.

    Pure functions; any thread. */

#include "Song.h"

#include <array>
#include <cstdint>

namespace mv
{
/** Where a span lies: its bar (for the accents of its notes) and the beat of the metre. */
struct ChordContext
{
    double barStart = 0.0;
    double barLength = 0.0; // 0: the span is a bar of its own
    double beatLength = 1.0;
    bool evenMetre = false; // the middle of the bar is a strong beat
};

struct ChordSpan
{
    std::array<double, 12> core{};    // upper voices' chord-tone weight by class
    std::array<double, 12> leaning{}; // weight of notes leaning on another class
    std::array<uint16_t, 12> leansOn{};
    std::array<double, 12> passing{}; // weight of passing and neighbour notes
    double upperTotal = 0.0;          // core + leaning + passing

    uint16_t sounding = 0;      // every class heard, bass included
    uint16_t chordTones = 0;    // classes heard as chord tones
    uint16_t accompaniment = 0; // classes struck in chords of a hand
    uint16_t firmTones = 0;     // chord tones held, struck again or in a chord of the hand: enough
                                // for an added sixth or ninth
    int bass = -1;              // the bass pitch, -1 with none
    bool bassHeld = false;      // the bass sounds through the whole span
    bool bassLong = false;      // a note of the bass's class sounds through half the span
    uint16_t withBass = 0;      // classes sounding at once with the bass
    uint16_t withBassClass = 0; // classes sounding at once with a note of the bass's class
    bool singleLine = false;    // never two classes at once
    bool arpeggio = false;      // a single line moving only by leaps
    uint16_t octaves = 0;       // classes sounding in two keys at once
    uint16_t atStart = 0;       // upper voices' classes sounding at the span's start
    bool harmonyNearby = false; // two classes sound together in the span or the bars around it

    /** Per class, how many notes are written with each alteration, -2 to 2. */
    std::array<std::array<uint8_t, 5>, 12> written{};
};

/** The span [from, to) of `notes` (sorted by start); only notes that started less than 32 beats
    before it are looked at. */
ChordSpan gatherChordSpan (const std::vector<SongNote>& notes, double from, double to,
                           const ChordContext& context);
} // namespace mv
