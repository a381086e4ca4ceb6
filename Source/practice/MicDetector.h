#pragma once

/** Turns the sound of an acoustic piano, as the microphone hears it, into note-on and note-off
    events for piano keys.

    Onsets are found on short hops (about 10.7 ms) from jumps of level and of high-frequency
    flux. After each onset a window of 2048 samples, and if that is not conclusive later windows
    of 4096 samples, are tested key by key with Goertzel measurements at the key's calibrated
    harmonics. Only the keys the lesson expects are tested this way; any other key is heard
    only when YIN finds a clear pitch. A key heard as the octave harmonic of a stronger key an
    octave lower is dropped, and keys the program is sounding itself are never reported.
    Sounding notes end when their harmonic energy falls 30 dB below its peak or the room falls
    silent.

    Threads: process() and releaseAll() run on the microphone's reading thread only.
    setExpected() and changeAppSounding() are called from the message thread while that thread
    runs; they touch only atomics.
*/

#include "MicCalibration.h"
#include "MicPitch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace mv::mic
{
struct MicNote
{
    int pitch = 60;
    /** Loudness of a note-on, 0.15 to 1; 0 for a note-off. */
    float level = 0.0f;
    bool on = true;

    bool operator== (const MicNote&) const = default;
};

struct SoundingNote
{
    int key = 0;
    /** Highest two-harmonic energy seen since the note began. */
    float referenceEnergy = 0.0f;
};

class NoteDetector
{
public:
    static constexpr float onsetFluxJumpDb = 7.0f;
    static constexpr float onsetLevelRiseDb = 2.0f;
    static constexpr float releaseDropDb = 30.0f;
    static constexpr float minimumHarmonicShare = 0.03f;
    static constexpr float harmonicToNeighbourRatio = 3.0f;
    static constexpr float yinMinimumClarity = 0.8f;

    NoteDetector (double sampleRate, const Result& calibration);

    /** Appends to out the events these samples produce. */
    void process (const float* samples, int count, std::vector<MicNote>& out);

    /** Replaces the keys the lesson expects now; keys outside 0..127 are ignored. */
    void setExpected (const std::vector<int>& keys);

    /** The program starts (on) or stops sounding a key; a key is ignored while the program
        sounds it. Keys outside 0..127 are ignored; a count never drops below 0. */
    void changeAppSounding (int key, bool on);

    /** Appends a note-off for every sounding note, in the order they began, and closes any
        open onset. */
    void releaseAll (std::vector<MicNote>& out);

    double getSampleRate() const { return sampleRate; }
    const Result& getCalibration() const { return calibration; }
    int getHopSize() const { return hop; }
    int getFirstAnalysisHops() const { return firstAnalysisHops; }
    int getLongWindowHops() const { return longWindowHops; }
    int getOnsetSpacingHops() const { return onsetSpacingHops; }
    int getReleaseCheckHops() const { return releaseCheckHops; }
    int getReanalysisHops() const { return reanalysisHops; }
    const std::vector<SoundingNote>& getSoundingNotes() const { return sounding; }

private:
    void onHop (std::vector<MicNote>& out);
    void analyseWindow (int n, bool final, std::vector<MicNote>& out);
    void checkReleases (std::vector<MicNote>& out);
    void fillAnalysisBuffer (int n);
    bool isExpected (int key) const { return expected[(size_t) key].load (std::memory_order_relaxed); }
    bool isAppSounding (int key) const
    {
        return appSounding[(size_t) key].load (std::memory_order_relaxed) > 0;
    }

    double sampleRate;
    Result calibration;
    YinAnalyser yin;

    int hop;
    int firstAnalysisHops;
    int longWindowHops;
    int onsetSpacingHops;
    int releaseCheckHops;
    int reanalysisHops;

    std::vector<float> ring;
    std::vector<float> hopBuffer;
    int hopFill = 0;
    int64_t hopCounter = 0;

    std::array<float, 6> fluxHistory;
    std::array<float, 6> levelHistory;
    float currentLevel = -120.0f;
    int64_t lastOnset = -1000000;
    bool onsetOpen = false;
    float peakLevel = -120.0f;

    std::vector<SoundingNote> sounding;
    std::vector<float> analysisBuffer;
    double analysisEnergy = 0.0;
    std::vector<float> hann2048;
    std::vector<float> hann4096;

    std::array<std::atomic<bool>, 128> expected;
    std::array<std::atomic<int>, 128> appSounding;
};

/** Sum of the Goertzel powers of the first harmonics of a key's calibrated frequency. */
float harmonicEnergy (const NoteDetector& detector, const float* x, int n, int key, int harmonics);

/** Whether a windowed block sounds like the key: enough energy in its first harmonics, and
    those harmonics clearly stronger than the frequencies a semitone either side.
    fundamentalShare receives the normalised power of the fundamental (1 for a pure tone). */
bool pitchConfidence (const NoteDetector& detector, const float* x, int n, int key, float& fundamentalShare);
} // namespace mv::mic
