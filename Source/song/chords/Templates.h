#pragma once

/** The chord shapes the recognition names: two vocabularies of a quality (the suffix written
    after the root) and its intervals above the root.

    Built once on first use with the thread-safe initialisation of function-local statics and
    never changed, so any thread may read them. */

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
} // namespace mv
