#pragma once

/** How the calibration window learns what each key of the learner's piano sounds like while
    the learner plays: it keeps the last second and a half of sound, measures the level and the
    pitch of the newest window of it, follows the attacks, names the key of each attack from
    the median of its clear pitches (in the treble, where those are few, from its spectrum:
    topKeyOfAttack), and keeps that key's spectrum (measureKeySpectrum) when
    the sound holds it clearly.

    It knows nothing of audio devices or drawing, so the calibration window and the measuring
    tools hear a piano the same way: samples in, readings for the Calibrator and key spectra out.

    Message thread (or any one thread): it allocates while it measures a key.
*/

#include "Calibrator.h"
#include "KeySpectra.h"
#include "Pitch.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mv::mic
{
class KeyRecorder
{
public:
    /** Starts over at a sample rate: forgets the sound kept and any attack under way, keeps the
        spectra. */
    void prepare (double sampleRate);
    double sampleRate() const { return rate; }

    /** Keeps count more samples (the oldest beyond a second and a half are dropped). */
    void append (const float* samples, int count);

    /** The level, pitch and clarity of the newest window of sound (85 ms at 48 kHz, long
        enough for the lowest key's period twice), stamped with time. */
    Calibrator::Reading measure (double time);

    /** Follows the sound through one reading, newSamples after the one before: an attack
        starts a key, and once enough of it was heard (or it was let go) the key it names is
        measured and kept. Returns the key whose spectrum was kept now, else -1 (lastAttack()
        tells whether an attack just ended). Nothing is kept while the calibrator still
        measures the room: the threshold is not known yet. */
    int record (const Calibrator::Reading& reading, int newSamples, const Calibrator& calibrator);

    /** The last attack that ended: the key its pitches named (-1 when fewer than three readings
        were clear), how many were clear, and whether its spectrum was kept. For the measuring
        tools. */
    struct Attack
    {
        int key = -1;
        int clearReadings = 0;
        bool kept = false;
        /** Attacks ended so far, this one included. */
        int count = 0;
        /** Where it began, in samples appended since the first prepare(). */
        int64_t start = 0;
    };

    const Attack& lastAttack() const { return attack; }

    /** The spectra of the keys heard so far, sorted by key. */
    const KeySpectra& spectra() const { return kept; }

    /** Forgets the spectra and any attack under way. */
    void clear();

    /** The level a reading must pass to be a key's sound: the calibration's threshold, lower
        over a silent input. */
    static float thresholdFor (const Result& calibration);

    // Over a silent input the keys are listened for below the calibration's own bound: a top key
    // through a microphone set 20 dB down rings a tenth of a second near -75 dBFS, and the detector
    // keeps the calibration's threshold.
    static constexpr float lowestThresholdDb = -78.0f;

private:
    /** A key an attack's sound may be. */
    struct Candidate
    {
        int key = -1;
        /** The fewest partials its spectrum needs (0: measureKeySpectrum's own rule). */
        int fewestPartials = 0;
        /** How far its fundamental was read from the calibration's pitch of it. */
        float cents = 0.0f;
    };

    /** The level of the newest 20 ms of sound (at most newSamples) over the 20 ms before, dB. */
    float newestRise (int newSamples) const;

    /** The keys an attack's sound may be, most likely first: the one the middle of its clear
        pitches names, the one its spectrum names in the treble, then any other key three clear
        pitches or more name. Of those whose spectrum the sound holds clearly, the one with the
        most partials found is kept. */
    std::vector<Candidate> keysToTry (const float* sound, int count, const Result& calibration);

    // A key struck over another still ringing: its newest 20 ms stand this far over the 20 ms
    // before (6 dB also started attacks in a reverberant room's echo).
    static constexpr float blockAttackDb = 9.0f;

    double rate = 0.0;
    std::unique_ptr<YinAnalyser> yin;
    std::vector<float> window;
    std::vector<float> history;
    int historyEnd = 0;
    int64_t received = 0;
    int64_t attackSample = -1;
    std::vector<float> attackPitches;
    float previousLevel = -120.0f;
    KeySpectra kept;
    Attack attack;
};
} // namespace mv::mic
