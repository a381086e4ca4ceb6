#pragma once

/** The four steps by which the learner calibrates the microphone for an acoustic piano:
    listen to the room's noise to set the sound threshold, hear the lowest and the highest key
    to learn the piano's range, then hear every A inside that range to learn its tuning.

    It knows nothing of audio devices or drawing: the calibration window measures the level,
    pitch and clarity of the latest sound about fifty times a second and feeds each reading
    here, shows the texts that match the step and status, and saves result() when done.
    A keyboard preset may give the range instead of playing the two end keys.

    Message thread only (plain state, no locks).
*/

#include "Calibration.h"

#include <vector>

namespace mv::mic
{
struct KeyboardPreset
{
    int keys = 88;
    int lowestKey = 21;
    int highestKey = 108;
};

/** The common keyboards: 88, 76, 73, 61, 49 and 37 keys. */
const std::vector<KeyboardPreset>& keyboardPresets();

class Calibrator
{
public:
    struct Reading
    {
        double time = 0.0; // seconds since listening started
        float levelDb = -120.0f;
        float pitchHz = 0.0f; // 0 when none
        float clarity = 0.0f;
    };

    enum Step : int
    {
        roomNoise = 0,
        lowestKey = 1,
        highestKey = 2,
        referenceKeys = 3,
        done = 4
    };

    enum Phase : int
    {
        waitingForSound = 0,
        listeningToNote = 1,
        noteJudged = 2 // waiting for silence or a new attack
    };

    enum Status : int
    {
        noStatus = 0,
        noisyRoom = 1,
        keyAccepted = 2,
        notHeardWell = 3,
        notTheColouredKey = 4,
        notAnEndKey = 5
    };

    static constexpr double noiseDuration = 2.5;
    static constexpr double noteDelay = 0.08;
    static constexpr double listenWindow = 0.45;
    static constexpr double retriggerDelay = 1.0;
    static constexpr float minimumClarity = 0.85f;
    static constexpr float thresholdMargin = 12.0f;
    // A silent input's threshold stays well above its hiss, yet low enough for a piano heard
    // through a microphone set 20 dB down: its keys peak near -45 dBFS and ring on below
    // -60 dBFS, where a higher bound misses most of the A keys and of the keys learnt after.
    static constexpr float lowestThresholdDb = -72.0f;
    static constexpr float highestThresholdDb = -20.0f;
    static constexpr float noisyLevel = -30.0f;

    Calibrator() = default;

    /** The level a sound must pass to count as played, in a room whose noise (the 90th
        percentile of its levels) is noiseDb. */
    static float thresholdFor (float noiseDb);

    void reset();
    void feed (const Reading& reading);

    /** The button "Passer cette touche": moves past the current step or reference key. */
    void skipKey();

    /** Takes the range from a preset; ignored unless 0 <= lowest, highest <= 127 and the
        range has at least twelve keys. */
    void setKeyboardRange (int lowest, int highest);

    /** The keys to show in colour for the current step. */
    std::vector<int> targetKeys() const;
    float progress() const;

    int getStep() const { return step; }
    int getPhase() const { return phase; }
    int getStatus() const { return status; }
    int getLastKey() const { return lastKey; }
    float getLastCents() const { return lastCents; }
    const Result& result() const { return calibration; }
    const std::vector<int>& getReferenceKeys() const { return referenceKeyList; }
    int getReferenceIndex() const { return referenceIndex; }

private:
    void goToStep (int newStep);
    void acceptKey (int key, float medianPitch);
    void finish();
    void judge();
    void waitForTheKeyToEnd();

    int step = roomNoise;
    int phase = waitingForSound;
    int status = noStatus;
    int lastKey = -1;
    float lastCents = 0.0f;
    Result calibration;
    std::vector<float> noiseLevels;
    double noiseStart = -1.0;
    double noteStart = 0.0;
    double lastTime = 0.0;
    float lastLevel = -120.0f;
    std::vector<float> pitches; // fractional MIDI keys
    std::vector<int> referenceKeyList;
    int referenceIndex = 0;
};
} // namespace mv::mic
