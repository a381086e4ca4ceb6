#pragma once

/** Names the chord that a span of a song's notes sounds, for the chord grid when chords are
    recognised from the notes.

    Each pitch class is weighted by how long it sounds within the span; the chord is the best
    match of a root and a quality template from the simple or the full vocabulary; the root
    (and, on request, the bass) is named with sharps or flats by the song's key.

    Pure functions; the vocabularies are built once on first use and never change, so any
    thread may recognise chords. */

#include "Song.h"

#include <cstdint>
#include <vector>

namespace mv
{
struct ChordTemplate
{
    const char* suffix;         // written after the root, empty for the major triad
    std::vector<int> intervals; // semitones above the root, ascending, the first 0
};

/** Triads, suspensions and the bare fifth; the order of the rows decides ties. */
const std::vector<ChordTemplate>& basicChordTemplates();

/** The simple rows first, then sevenths, sixths, added ninths and ninths. */
const std::vector<ChordTemplate>& chordTemplates();

/** The chord sounding over [from, to), e.g. "C", "Ebm7", "C/E"; empty when nothing sounds or no
    template fits. `notes` sorted by start (as Song::sort leaves them); only notes that started
    less than 32 beats before the span are looked at. vocabulary 1 is the simple one, any other
    value the full one; with `bass`, a bass that is another chord tone is added after "/".

    A span whose notes all sound from its start (held chords) is matched against the templates
    by the time each pitch class sounds, its lowest note being the bass. Where notes are struck
    within the span, passing notes are told from strong ones by their onsets on the beats of
    `beatLength` quarter beats (StrongNoteChord.h); the bass is then a low note held through
    the span, and none when the lowest notes move. */
juce::String recogniseChord (const std::vector<SongNote>& notes, double from, double to, int vocabulary,
                             bool bass, int keyFifths, double beatLength = 1.0);

/** A recognised chord with its tones: pitch classes as bits (bit 0 for C), 0 with no chord. */
struct RecognisedChord
{
    juce::String symbol;
    uint16_t tones = 0;
};

/** recogniseChord() with the tones of the chord named. */
RecognisedChord recogniseChordTones (const std::vector<SongNote>& notes, double from, double to,
                                     int vocabulary, bool bass, int keyFifths, double beatLength = 1.0);
} // namespace mv
