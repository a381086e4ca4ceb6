#pragma once

/** Explains the sound that an onset brought, at one frame length.

    Before the onset it keeps the reassigned spectrum of the sound then; after it, the new
    sound is the power gained since (what was already ringing, under the pedal or not, cancels
    out), as magnitudes. That new sound, compressed as the templates are
    (KeyTemplates::compression), is fitted as a non-negative sum of the key templates and the
    broadband bands (fitNonNegative). Each key's share is the part of the compressed new
    sound's sum its weight explains; the keys with a share worth a look are refitted without
    them, and how much worse that fit gets is the part of the compressed sound's energy only
    they explain (their unique part). The measures of single partials (evenExcess,
    partialsNew, partialsPart) read the magnitudes themselves.

    Everything is allocated at construction; explain() allocates nothing. Not thread-safe.
*/

#include "KeyTemplates.h"
#include "ReassignedSpectrum.h"

#include <array>
#include <memory>
#include <vector>

namespace mv::mic
{
class OnsetAnalysis
{
public:
    /** Keys whose share is at least this get their unique part measured. */
    static constexpr float candidateShare = 0.02f;
    static constexpr int largestCandidates = 16;

    OnsetAnalysis (double sampleRate, int frameLength, const PitchGrid& grid, const Result& calibration,
                   const KeySpectra& learned);

    int frameLength() const { return spectrum.frameLength(); }
    const KeyTemplates& templates() const { return keyTemplates; }

    /** The frameLength samples just before the onset. */
    void takeBefore (const float* samples);
    /** A later frame, still before the new sound: when the sound as a whole fell below
        dampedSound of the sound before since it was taken (keys were let go), each key flagged
        in keys (128 flags, by key) whose first partials fell below dampedKey of theirs keeps,
        cell by cell around them, the quieter of the two. */
    void takeDamping (const float* samples, const bool* keys);
    /** Whether takeDamping lowered the key's cells since the last takeBefore: a key let go in
        the hops before the onset, most likely struck again. */
    bool damped (int key) const { return key >= 0 && key < 128 && dampedKeys[(size_t) key]; }
    /** About 1.5 dB in two hops: far steeper than a ringing string's own decay. */
    static constexpr float dampedSound = 0.7f;
    static constexpr float dampedKey = 0.7f;

    /** Explains the new sound in frameLength samples after the onset; false when nothing was
        gained. */
    bool explain (const float* samples);

    /** Of the last explanation, 0 for keys without a template. */
    float share (int key) const;
    float uniquePart (int key) const;

    /** Explains the last explanation's new sound again with only the keys whose flag is set in
        keep (128 flags, by key), and the broadband bands when asked, and returns how much worse
        that fit is than the free one, as a part of the new sound's energy. */
    float explainWith (const bool* keep, bool withBands);
    /** What explainWith() returns, without measuring shares or unique parts: the last
        explainWith()'s readings stay as they were. */
    float costWith (const bool* keep, bool withBands);
    /** Of the last explainWith(), 0 for keys it left out. */
    float shareWith (int key) const;
    /** Of the last explainWith(): how much worse that reading gets without the key, as a part
        of the new sound's energy (0 for keys it left out or gave too small a share to look at;
        the largestCandidates strongest are looked at). The free fit may hand a key's own
        partials to keys the lesson does not expect; among the expected keys alone, what only
        this key can add is plain. */
    float uniqueWith (int key) const;

    /** Of the last explanation: how far the key's even partials from the fourth up stand out of
        the new sound above their odd neighbours, as a part of those even partials (0 when they
        stand no higher than their neighbours, 1 when the neighbours are silent; 1 when none of
        them lies on the grid). A key alone leaves its even partials among their neighbours;
        the key an octave above it, struck too, lifts them all. Odd partials that a key flagged
        in others (128 flags, by key) also sounds are not taken as neighbours. A key whose
        template is the learner's own spectrum is read against that spectrum: an even partial
        counts only what it holds beyond the level its own odd neighbours heard give it there. */
    float evenExcess (int key, const bool* others) const;

    /** Of the last explanation, for a key whose template is the learner's own spectrum: of its
        third, sixth and ninth partials (those the key a twelfth above sounds), the largest part
        of one's level in the new sound that stands above the level the key's own spectrum gives
        it from its neighbours heard (0 when none stands higher). -1 for a key not learned, or
        when none of them can be read: a partial on which a key flagged in others (128 flags, by
        key) sounds one of its first three partials is not read, nor a neighbour that a key
        flagged there sounds (but the key's own octave above). */
    float twelfthExcess (int key, const bool* others) const;

    /** Of the last explanation: how much of the sound at the key's first partials is new (1 when
        nothing sounded there before the onset, near 0 when the pedal held them ringing). */
    float partialsNew (int key) const;
    /** Of the last explanation: the part of the new sound's magnitude that lies on the key's
        first partials. */
    float partialsPart (int key) const;

    /** Of the last explanation: the new sound's magnitude on the pitch grid (grid().cells
        values), and the width of the frame's bins, within which two partials blur together. */
    const float* newMagnitudes() const { return newSound.data(); }
    const PitchGrid& pitchGrid() const { return grid; }
    double binHz() const { return binWidth; }

    /** Takes the spectrum of frameLength samples for match(), replacing the last explanation's. */
    void listen (const float* samples);

    /** How well the magnitudes of the sound last listened to match a key's template (0 for
        keys without one): the note detector follows a sounding key's decay with it. */
    float match (int key) const;

private:
    /** Fits the new sound with only the kept keys (and the bands when asked), into weights and
        fitted; returns the residual energy. */
    double fitWith (const bool* keep, bool withBands);
    float partialLevel (int key, int n) const;
    /** Root of the power in the cells around partial n of the key, of a spectrum by cell
        (power, or magnitude when squared is set); -1 above the grid. */
    float partialPower (const float* cellsOf, bool squared, int key, int n) const;
    /** The level of partial n of a learned key (its template, learned) that its own spectrum
        gives it from partial m heard at heardM (the ratio of the two as the template holds them,
        compressed); 0 when the spectrum holds nothing at m. */
    float ownLevel (const float* learned, int key, int n, int m, float heardM) const;
    /** Whether partial n of the key lies on one of the first lowestOthers partials of a key
        flagged in others (on any of them by default). */
    bool sharedPartial (int key, int n, const bool* others, int lowestOthers = 1 << 20) const;
    /** The part of the new sound a column's weight explains. */
    float shareOf (int column, float weight) const;

    PitchGrid grid;
    double binWidth;
    ReassignedSpectrum spectrum;
    KeyTemplates keyTemplates;
    // The new sound as magnitudes, and compressed as the fit sees it.
    std::vector<float> before, after, newSound, fitSound;
    std::array<bool, 128> dampedKeys{};
    std::vector<float> correlations, weights, fitted, bestWeights, bestFitted;
    std::vector<float> readingWeights, readingFitted;
    std::vector<float> shares, unique, sharesWith, uniqueWithout;
    std::unique_ptr<bool[]> frozen; // by column: held at 0 in explainWith()
    // Of the compressed sound (the fit's) and of its magnitudes.
    double total = 0.0, energy = 0.0, residual = 0.0;
    double magnitudeEnergy = 0.0;
    std::vector<int> candidates;
};
} // namespace mv::mic
