#pragma once

/** The eight header settings of a song as one value: what the score settings panel edits and
    what an undoable settings change swaps. Plain value; any thread. */

#include "song/Song.h"

#include <cstdint>

namespace mv::editor
{
struct SongSettings
{
    juce::String title;
    juce::String composer;
    double tempo = 90.0;
    int32_t beatsPerBar = 4;      ///< whole beats per bar
    int32_t metreNumerator = 0;   ///< 0 for none
    int32_t metreDenominator = 0; ///< 0 for none
    int32_t metreBeats = 0;       ///< beatsPerBar when the time signature was set
    int32_t keyFifths = 0;        ///< -7 to 7

    /** Writes the eight fields into the song; nothing else of it changes. */
    void applyTo (Song& song) const;

    /** A copy with the bar and time signature a new song gets from setTimeSignature (n, d):
        both numbers and their rounded n x 4 / d (at least 1) when both are above 0, else 4
        beats and no time signature. */
    SongSettings withTimeSignature (int numerator, int denominator) const;

    /** All eight fields equal; texts and tempo compared exactly. */
    bool operator== (const SongSettings&) const = default;
};

SongSettings settingsOf (const Song& song);
} // namespace mv::editor
