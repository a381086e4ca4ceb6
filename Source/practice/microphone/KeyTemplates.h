#pragma once

/** What each piano key is expected to sound like on the pitch grid of the note detector's
    reassigned spectra (PitchGrid), for one frame length: one template per key, a few smooth
    broadband templates for the noise of the hammers and the room, and how much each pair of
    templates overlaps.

    A key's template is the sum of its partials, each a bell a few cents wide (wider at low
    frequencies, where a short frame cannot place a partial exactly). Where the learner's own
    spectrum of the key is known (KeySpectra, from the calibration window), its partial
    amplitudes, tuning and inharmonicity are used. Elsewhere a default model of a piano, fitted
    once to the single notes of one sampled piano: partials falling off as 1 / n above a gentle
    bass cut and with a steep fall above 5 kHz, the inharmonicity of a grand's strings
    (3.5e-4 at middle C, doubling every ten keys up), and the pitch of the calibration. When
    some keys were measured, the keys between them keep the model's partials but take the
    stiffness of the measured strings around them, relative to the model.

    Templates hold magnitudes (the square root of power) raised to the power compression, and
    have unit length (sum of squares 1): the sound they explain is compressed alike, so that a
    weak fundamental in the bass or the few partials of a high key weigh in a fit beside the
    strong partials of the keys around them. Built once, with everything allocated at
    construction; read-only afterwards.
*/

#include "Calibration.h"
#include "KeySpectra.h"
#include "ReassignedSpectrum.h"

#include <cmath>
#include <vector>

namespace mv::mic
{
class KeyTemplates
{
public:
    static constexpr int noiseBands = 8;
    /** The power to which magnitudes are raised, in the templates and in the sound fitted. On
        magnitudes themselves a few strong partials outweigh everything else in a least-squares
        fit; compressed, the partials that tell a key from its octave or its neighbour count. */
    static constexpr float compression = 0.8f;
    /** A magnitude raised to the power compression. */
    static float compress (float magnitude)
    {
        return magnitude > 0.0f ? std::pow (magnitude, compression) : 0.0f;
    }

    /** Templates for the keys lowestKey .. highestKey of the calibration whose fundamental
        lies on the grid, for frames of frameLength samples. */
    KeyTemplates (double sampleRate, int frameLength, const PitchGrid& grid, const Result& calibration,
                  const KeySpectra& learned);

    int firstKey() const { return first; }
    int keyCount() const { return keys; }
    /** Keys first, then the noise bands. */
    int columnCount() const { return keys + noiseBands; }
    int cellCount() const { return cells; }
    bool contains (int key) const { return key >= first && key < first + keys; }
    int columnOf (int key) const { return key - first; }

    /** cellCount values. */
    const float* values (int column) const { return templates.data() + (size_t) column * (size_t) cells; }
    /** Sum of the template's values: how much of a compressed sound's sum one unit explains. */
    float sum (int column) const { return sums[(size_t) column]; }
    float overlap (int a, int b) const { return overlaps[(size_t) a * (size_t) columnCount() + (size_t) b]; }
    const float* overlapRow (int column) const
    {
        return overlaps.data() + (size_t) column * (size_t) columnCount();
    }
    bool isLearned (int key) const { return contains (key) && learnedKeys[(size_t) (key - first)]; }
    /** Where the template puts partial n (from 1) of a key it contains, in Hz. */
    double partialFrequency (int key, int n) const
    {
        const auto k = (size_t) (key - first);
        return n * fundamentals[k] * std::sqrt (1.0 + inharmonicities[k] * n * n);
    }

    /** The default model's inharmonicity of a key. */
    static float defaultInharmonicity (int key);
    /** The default model's amplitude of partial n (from 1) at frequency f. */
    static float defaultPartial (int n, double frequency);

private:
    /** Compresses the column's magnitudes and gives them unit length. */
    void finish (int column);

    int first = 0;
    int keys = 0;
    int cells = 0;
    std::vector<float> templates;
    std::vector<float> sums;
    std::vector<float> overlaps;
    std::vector<bool> learnedKeys;
    std::vector<double> fundamentals, inharmonicities;
};
} // namespace mv::mic
