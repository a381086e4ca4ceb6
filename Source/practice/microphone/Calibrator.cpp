/*
 * Builds a calibration from a stream of timed sound readings, as a state machine with a step (what
 * is being learnt) and a phase (where the current note stands). feed first gathers room levels to
 * set the threshold, then collects pitches after each attack; judge takes their median and
 * acceptKey checks it against the current step, stores it and moves on. Skipping a key or choosing
 * a keyboard range moves the same steps forward by hand. Each route ends in finish, which tidies
 * the key table and derives the reference pitch. reset must come before a second calibration,
 * since feed ignores the notes once done.
 */
#include "Calibrator.h"

#include <algorithm>
#include <cmath>

namespace mv::mic
{
namespace
{
// Takes a copy because it sorts. An even count averages the two middle values: 1, 2, 4, 9 gives 3.
// Empty input gives 0, which finish relies on when no key was measured.
float median (std::vector<float> values)
{
    if (values.empty())
        return 0.0f;

    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5f;
}

// Puts entries for the same key side by side with the lowest cents first; finish then keeps that
// one.
bool byKeyThenCents (const KeyCents& a, const KeyCents& b)
{
    return a.key != b.key ? a.key < b.key : a.cents < b.cents;
}
} // namespace

const std::vector<KeyboardPreset>& keyboardPresets()
{
    static const std::vector<KeyboardPreset> presets{ { 88, 21, 108 }, { 76, 28, 103 }, { 73, 28, 100 },
                                                      { 61, 36, 96 },  { 49, 36, 84 },  { 37, 48, 84 } };
    return presets;
}

void Calibrator::reset()
{
    calibration = Result();
    noiseLevels.clear();
    pitches.clear();
    referenceKeyList.clear();
    referenceIndex = 0;
    // A negative value means that no noise reading has come yet; feed then starts the clock at the
    // first one.
    noiseStart = -1.0;
    step = roomNoise;
    phase = waitingForSound;
    status = noStatus;
    lastKey = -1;
    lastLevel = -120.0f;
}

// Noise at -60 dB gives -48. Noise at -90 would give -78 and is raised to -72; noise at -25 would
// give -13 and is lowered to -20.
float Calibrator::thresholdFor (float noiseDb)
{
    return std::clamp (noiseDb + thresholdMargin, lowestThresholdDb, highestThresholdDb);
}

void Calibrator::feed (const Reading& r)
{
    // Must be taken before lastLevel is overwritten. Both happen on every reading, whatever the
    // step, so delta is the change since the previous reading.
    const float delta = r.levelDb - lastLevel;
    lastLevel = r.levelDb;
    lastTime = r.time;

    if (step == done)
        return;

    if (step == roomNoise)
    {
        if (noiseStart < 0.0)
            noiseStart = r.time;

        noiseLevels.push_back (r.levelDb);

        if (r.time - noiseStart >= noiseDuration)
        {
            auto sorted = noiseLevels;
            std::sort (sorted.begin(), sorted.end());
            // With 126 readings the index is 112 (125 x 0.9, rounded down), so a brief cough
            // filling less than a tenth of them does not raise the threshold.
            const auto index = (size_t) ((float) (sorted.size() - 1) * 0.9f);
            const float noise = sorted[index];

            calibration.noiseFloorDb = noise;
            calibration.thresholdDb = thresholdFor (noise);
            // A noisy room is only reported; the calibration still goes on to the lowest key.
            status = noise > noisyLevel ? noisyRoom : noStatus;
            step = lowestKey;
            phase = waitingForSound;
            noiseStart = -1.0;
            pitches.clear();
        }

        return;
    }

    const bool loud = r.levelDb > calibration.thresholdDb;

    if (phase == waitingForSound)
    {
        if (loud)
        {
            phase = listeningToNote;
            noteStart = r.time;
            pitches.clear();
        }
    }
    else if (phase == listeningToNote)
    {
        const double elapsed = r.time - noteStart;

        // The first 0.08 s of a note is left out, and so are unclear pitches. Pitches are kept as
        // fractional keys, 440 Hz being 69.
        if (elapsed >= noteDelay && loud && r.pitchHz > 0.0f && r.clarity >= minimumClarity)
            pitches.push_back (12.0f * std::log2 (r.pitchHz / 440.0f) + 69.0f);

        // Judges after 0.53 s, or earlier if the sound fades once the delay has passed, so a short
        // note still counts if it gave enough pitches.
        if (elapsed >= noteDelay + listenWindow || (!loud && elapsed >= noteDelay))
            judge();
    }
    else if (!loud)
    {
        phase = waitingForSound; // the status stays for display
    }
    else if (r.time - noteStart >= retriggerDelay && delta > 6.0f)
    {
        // A new attack over a sound that still rings.
        phase = listeningToNote;
        noteStart = r.time;
        pitches.clear();
    }
}

void Calibrator::judge()
{
    // Set before acceptKey runs, because that call may change the phase again when it moves to
    // another step or finishes.
    phase = noteJudged;

    if (pitches.size() < 3)
    {
        status = notHeardWell;
        lastKey = -1;
        return;
    }

    // The median ignores a stray octave error: 69.1, 57.1 and 69.1 give 69.1, that is key 69 at 10
    // cents.
    const float m = median (pitches);
    acceptKey ((int) std::lround (m), m);
}

void Calibrator::acceptKey (int key, float m)
{
    lastKey = key;
    lastCents = (m - (float) key) * 100.0f;

    if (step == lowestKey)
    {
        if (key < 12 || key > 72)
        {
            status = notAnEndKey;
            return;
        }

        calibration.lowestKey = key;
        calibration.keyCents.push_back ({ key, lastCents });
        status = keyAccepted;
        noiseStart = -1.0;
        step = highestKey;
        pitches.clear();
        waitForTheKeyToEnd();
    }
    else if (step == highestKey)
    {
        // The highest key must be at least an octave above the lowest: 33 or more when that is 21.
        // A refusal keeps the step, so the learner can play again.
        if (key < calibration.lowestKey + 12 || key > 120)
        {
            status = notAnEndKey;
            return;
        }

        calibration.highestKey = key;
        calibration.keyCents.push_back ({ key, lastCents });
        status = keyAccepted;
        // Needs highestKey already stored, since the list of A keys is built from the range. It
        // also resets the phase, so waitForTheKeyToEnd has to come after it.
        goToStep (referenceKeys);
        waitForTheKeyToEnd();
    }
    else if (step == referenceKeys && referenceIndex < (int) referenceKeyList.size())
    {
        const int expected = referenceKeyList[(size_t) referenceIndex];
        // If key 57 is expected and 69.1 is heard, the distance is 1210 cents; removing one octave
        // leaves 10, stored for key 57.
        float cents = (m - (float) expected) * 100.0f;

        // An octave error still names the right key.
        while (cents > 600.0f)
            cents -= 1200.0f;

        while (cents < -600.0f)
            cents += 1200.0f;

        lastCents = cents;
        lastKey = expected;

        // On a refusal lastKey reports the key heard, and referenceIndex stays, so the same A is
        // asked for again.
        if (std::abs (cents) > 150.0f)
        {
            status = notTheColouredKey;
            lastKey = key;
            return;
        }

        calibration.keyCents.push_back ({ expected, cents });
        ++referenceIndex;
        status = keyAccepted;

        if (referenceIndex >= (int) referenceKeyList.size())
            finish();
    }
}

void Calibrator::waitForTheKeyToEnd()
{
    // The key just accepted still rings as the next step begins: listen again only after
    // silence or a new attack, as between two reference keys, so it is not judged twice.
    if (step != done)
        phase = noteJudged;
}

void Calibrator::goToStep (int newStep)
{
    step = newStep;
    phase = waitingForSound;
    noiseStart = -1.0;
    pitches.clear();

    if (newStep == referenceKeys)
    {
        referenceKeyList.clear();

        // Both end keys are left out. The range 21 to 108 gives 33, 45, 57, 69, 81, 93 and 105; 21
        // to 33 gives none, and the calibration finishes at once.
        for (int k = calibration.lowestKey + 1; k < calibration.highestKey; ++k)
            if (k % 12 == 9)
                referenceKeyList.push_back (k);

        referenceIndex = 0;

        if (referenceKeyList.empty())
            finish();
    }
}

void Calibrator::skipKey()
{
    if (step == roomNoise)
    {
        calibration.thresholdDb = -50.0f;
        step = lowestKey;
        phase = waitingForSound;
        noiseStart = -1.0;
        pitches.clear();
    }
    else if (step == lowestKey)
    {
        step = highestKey;
        phase = waitingForSound;
        noiseStart = -1.0;
        pitches.clear();
    }
    else if (step == highestKey)
    {
        goToStep (referenceKeys);
    }
    else if (step == referenceKeys)
    {
        // A skipped key gets no entry, so centsForKey later estimates it from the measured keys
        // around it.
        ++referenceIndex;

        if (referenceIndex < (int) referenceKeyList.size())
            phase = waitingForSound;
        else
            finish();
    }

    status = noStatus;
}

void Calibrator::setKeyboardRange (int lowest, int highest)
{
    if (lowest < 0 || highest > 127 || highest < lowest + 11)
        return;

    calibration.lowestKey = lowest;
    calibration.highestKey = highest;
    // Measurements outside the new range are dropped, so they influence neither the corrections
    // nor the reference pitch.
    std::erase_if (calibration.keyCents,
                   [&] (const KeyCents& entry) { return entry.key < lowest || entry.key > highest; });

    if (step >= lowestKey && step <= referenceKeys)
    {
        goToStep (referenceKeys);

        // goToStep has already finished the calibration when the range holds no A between its
        // ends.
        if (step != referenceKeys)
            return;

        const auto measured = [this] (int key)
        {
            return std::any_of (calibration.keyCents.begin(), calibration.keyCents.end(),
                                [key] (const KeyCents& entry) { return entry.key == key; });
        };

        // Passes the leading A keys already measured and stops at the first without an entry. For
        // 36 to 96 with 45 and 57 measured, 69 comes next.
        while (referenceIndex < (int) referenceKeyList.size()
               && measured (referenceKeyList[(size_t) referenceIndex]))
            ++referenceIndex;

        if (referenceIndex >= (int) referenceKeyList.size())
            finish();
    }
    else if (step == done)
    {
        // Runs again because dropping entries can change the median behind referenceA4.
        finish();
    }
}

void Calibrator::finish()
{
    auto& cents = calibration.keyCents;
    std::sort (cents.begin(), cents.end(), byKeyThenCents);
    cents.erase (std::unique (cents.begin(), cents.end(),
                              [] (const KeyCents& a, const KeyCents& b) { return a.key == b.key; }),
                 cents.end());

    // The reference comes from keys 45 to 81, or from all entries if none lies there. A median of
    // 12 cents gives about 443.1 Hz. Accepted entries stay within 150 cents, which keeps the
    // result between 403 and 480 Hz, inside the bounds of parseCalibration.
    std::vector<float> middle;

    for (const auto& entry : cents)
        if (entry.key >= 45 && entry.key <= 81)
            middle.push_back (entry.cents);

    if (middle.empty())
        for (const auto& entry : cents)
            middle.push_back (entry.cents);

    const float med = median (middle);
    calibration.referenceA4 = 440.0f * std::pow (2.0f, med / 1200.0f);
    calibration.calibrated = true;
    step = done;
    phase = waitingForSound;
}

// These are hints for display: acceptKey also takes end keys that are not listed, such as 24 for
// the lowest.
std::vector<int> Calibrator::targetKeys() const
{
    switch (step)
    {
        case lowestKey:
            return { 21, 28, 36, 48 };
        case highestKey:
            return { 108, 103, 100, 96, 84 };
        case referenceKeys:
            if (referenceIndex < (int) referenceKeyList.size())
                return { referenceKeyList[(size_t) referenceIndex] };
            return {};
        default:
            return {};
    }
}

float Calibrator::progress() const
{
    switch (step)
    {
        case roomNoise:
            // One second of listening gives 0.4; the cap holds the value at 1 if a reading comes
            // late.
            return noiseStart < 0.0 ? 0.0f : (float) std::min (1.0, (lastTime - noiseStart) / noiseDuration);
        case referenceKeys:
            return referenceKeyList.empty() ? 1.0f : (float) referenceIndex / (float) referenceKeyList.size();
        case done:
            return 1.0f;
        default:
            return 0.0f;
    }
}
} // namespace mv::mic
