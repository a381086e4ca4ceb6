#pragma once

/** Names the chord that a span of a song's notes sounds, for the chord grid when chords are
    recognised from the notes.

    Each pitch class is weighted by how long it sounds within the span; the chord is the best
    match of a root and a quality template from the simple or the full vocabulary; the root
    (and, on request, the bass) is named with sharps or flats by the song's key.

    Pure functions; the vocabularies are built once on first use and never change, so any
    thread may recognise chords. */

#include "Song.h"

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
    value the full one; with `bass`, a lowest note that is another chord tone is added after "/". */
juce::String recogniseChord (const std::vector<SongNote>& notes, double from, double to, int vocabulary,
                             bool bass, int keyFifths);
} // namespace mv
