#pragma once

/** The chord grid of a song: its bars from beat 0, each holding the chords that start in it,
    taken from the song's chord marks or recognised from its notes (Recognition.h).

    Recognised, a bar's harmonic rhythm is a teacher's: the automatic step hears each half of an
    even bar, the second after the first (a bass moving to the fifth keeps the first chord over
    it); halves heard alike, or a triad and its seventh chord over one bass, make one chord for
    the bar, halves that differ two; a half that names nothing leaves the bar to be heard whole.
    A stride or Alberti bass leaping to a tone of the chord and back keeps the bar's one chord.
    Where the bass and the harmony change on every beat of a bar of four beats (a ground), each
    beat has its chord, on its bass where the key's triad there holds the beat's notes; a ground
    bass alone, a note a beat leaping more than stepping, names those chords too.

    The main screen rebuilds it whenever the song or the chord options change and reads its
    chord changes; the chord grid view draws it and finds the bar under the play position with
    barAt() on every repaint. Pure functions of their inputs, message thread in practice; the bars
    of a long song are recognised by a few threads of its own, each reading its own bars. */

#include "Options.h"
#include "song/Song.h"

#include <vector>

namespace mv
{
struct ChordGrid
{
    static constexpr int maxBars = 20000;

    enum Origin
    {
        noChords = 0,
        fromMarks = 1,
        fromNotes = 2
    };

    struct Cell
    {
        double beat = 0.0;    // where the chord starts
        juce::String symbol;  // a chord symbol or "N.C."
        bool carried = false; // the previous bar's chord repeated at the start of this bar
    };

    struct Bar
    {
        double start = 0.0;
        double length = 0.0;
        std::vector<Cell> cells; // in time order
    };

    int32_t origin = noChords;
    std::vector<Bar> bars;

    /** Index of the last bar starting at most beat + 0.000001; -1 with no bars or a beat before
        the first bar. Beats after the last bar give the last bar. Bisects. */
    int barAt (double beat) const;

    /** The chords in order without repeats: a carried or recognised-again chord is not a change;
        "N.C." is, and the chord after it always is. */
    std::vector<Cell> chordChanges() const;
};

/** The grid of the song (sorted) under the options; empty when the song has no usable bar
    length; at most 20,000 bars, chord marks beyond them left out. */
ChordGrid buildChordGrid (const Song& song, const ChordOptions& options);
} // namespace mv
