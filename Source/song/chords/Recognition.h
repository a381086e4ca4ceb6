#pragma once

/** Names the chord that a span of a song's notes sounds, for the chord grid when chords are
    recognised from the notes, as a teacher reads a score. One analysis in one direction:

    1. the notes of the span: its bass, its chord tones told from passing and leaning notes by
       their beats and their lines, its texture (Span.h);
    2. the key of the passage, major or minor (Key.h);
    3. the candidate chords and the choice among them, incomplete chords completed from the key
       (Choice.h);
    4. the spelling of root and bass from the written notes (Spelling.h).

    Pure functions; the vocabularies (Templates.h) are built once on first use and never
    change, so any thread may recognise chords. */

#include "Key.h"
#include "Span.h"
#include "Templates.h"
#include "song/Song.h"

#include <cstdint>
#include <vector>

namespace mv
{
/** A recognised chord: its symbol and what the chord grid weighs when it joins two halves. */
struct RecognisedChord
{
    juce::String symbol;                  // e.g. "C", "Ebm7", "C/E"; empty with no chord
    uint16_t tones = 0;                   // pitch classes of the chord as bits (bit 0 for C)
    int root = -1;                        // pitch class, -1 with no chord
    const ChordTemplate* shape = nullptr; // its row of the vocabulary
    int bass = -1;                        // pitch class of the bass, -1 for none
    bool completed = false;               // heard from two classes or one, completed from the key
    bool bassLeaves = false;              // a stride or Alberti bass: it stops and its hand plays
                                          // above it
};

/** The chord sounding over [from, to), e.g. "C", "Ebm7", "C/E"; empty when nothing sounds or no
    chord is heard. `notes` sorted by start (as Song::sort leaves them); only notes that started
    less than 32 beats before the span are looked at. vocabulary 1 is the simple one, any other
    value the full one; with `bass`, a bass other than the root is added after "/". The span is
    read as a bar of its own with beats of `beatLength` quarter beats, in the key the song's
    notes give its key signature. */
juce::String recogniseChord (const std::vector<SongNote>& notes, double from, double to, int vocabulary,
                             bool bass, int keyFifths, double beatLength = 1.0);

/** recogniseChord() with the tones of the chord named. */
RecognisedChord recogniseChordTones (const std::vector<SongNote>& notes, double from, double to,
                                     int vocabulary, bool bass, int keyFifths, double beatLength = 1.0);

/** The same for a span within a bar (`context`) of a song whose key (keyOfSong()) is worked out
    once. `before`, when given, is the chord of the first half of the bar whose second half the
    span is: a second half that only adds the fifth in the bass or the seventh keeps it. */
RecognisedChord recogniseChordInBar (const std::vector<SongNote>& notes, const ChordKey& songKey, double from,
                                     double to, const ChordContext& context, int vocabulary, bool bass,
                                     const RecognisedChord* before = nullptr);
/** The key's triad on the bass of [from, to), as a teacher names each beat of a ground bass: with
    `lineAlone`, for a bass line alone (before the voices above it come in), empty unless the span
    is a single line with harmony around it; else empty for a single line or where that triad
    does not hold every chord tone of the span. */
RecognisedChord recogniseChordOnBass (const std::vector<SongNote>& notes, const ChordKey& songKey,
                                      double from, double to, const ChordContext& context, int vocabulary,
                                      bool bass, bool lineAlone);
} // namespace mv
