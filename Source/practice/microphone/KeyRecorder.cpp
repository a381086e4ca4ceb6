#include "KeyRecorder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace mv::mic
{
void KeyRecorder::prepare (double sampleRate)
{
    rate = sampleRate;
    yin = std::make_unique<YinAnalyser> (sampleRate, 0.15f);
    window.assign ((size_t) juce::nextPowerOfTwo (2 * yin->maximumLag), 0.0f);
    history.assign ((size_t) std::max ((int) window.size(), (int) (1.5 * sampleRate)), 0.0f);
    historyEnd = 0;
    attackSample = -1;
    attackPitches.clear();
}

void KeyRecorder::append (const float* samples, int count)
{
    const int historySize = (int) history.size();

    if (historySize == 0 || samples == nullptr || count <= 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        history[(size_t) historyEnd] = samples[i];
        historyEnd = (historyEnd + 1) % historySize;
    }

    received += count;
}

Calibrator::Reading KeyRecorder::measure (double time)
{
    if (yin == nullptr)
        return { time, -120.0f, 0.0f, 0.0f };

    const int size = (int) window.size();
    const int historySize = (int) history.size();

    for (int i = 0; i < size; ++i)
        window[(size_t) i] = history[(size_t) ((historyEnd - size + i + historySize) % historySize)];

    double sum = 0.0;

    for (auto sample : window)
        sum += (double) sample * sample;

    const double rms = std::sqrt (sum / size);
    const float level = rms <= 1e-6 ? -120.0f : (float) (20.0 * std::log10 (rms));
    const auto [pitch, clarity] = yinPitch (*yin, window.data(), size);
    return { time, level, pitch, clarity };
}

int KeyRecorder::record (const Calibrator::Reading& reading, int newSamples, const Calibrator& calibrator)
{
    const float threshold = calibrator.result().thresholdDb;
    const bool loud = reading.levelDb > threshold;
    const bool wasLoud = previousLevel > threshold;
    const float rise = reading.levelDb - previousLevel;
    previousLevel = reading.levelDb;

    // The room's noise is measured first: the threshold is not known before.
    if (calibrator.getStep() == Calibrator::roomNoise || rate <= 0.0 || history.empty())
    {
        attackSample = -1;
        return -1;
    }

    // An attack: the sound comes up, or a new key is struck over one still ringing (the level
    // of the 85 ms window climbs for a few readings after any attack: not a new one).
    const bool settled = attackSample < 0 || (double) (received - attackSample) / rate >= 0.15;

    if (loud && (!wasLoud || (rise > 6.0f && settled)))
    {
        attackSample = received - newSamples;
        attackPitches.clear();
        return -1;
    }

    if (attackSample < 0)
        return -1;

    const double elapsed = (double) (received - attackSample) / rate;

    if (loud && elapsed >= Calibrator::noteDelay && reading.pitchHz > 0.0f
        && reading.clarity >= Calibrator::minimumClarity)
        attackPitches.push_back (12.0f * std::log2 (reading.pitchHz / 440.0f) + 69.0f);

    // A high key may fall below the threshold before its frame is whole: its sound is kept all
    // the same, so wait for the frame.
    if (elapsed < keySpectrumSeconds() + (loud ? 0.05 : 0.0))
        return -1;

    // Enough heard (or the key let go): the key is the middle of the clear pitches.
    const auto count = (int) std::min<int64_t> (received - attackSample, (int64_t) history.size());
    int keptKey = -1;
    attack = { -1, (int) attackPitches.size(), false, attack.count + 1, attackSample };

    if (attackPitches.size() >= 3 && count >= (int) (keySpectrumSeconds() * rate))
    {
        std::sort (attackPitches.begin(), attackPitches.end());
        const int key = (int) std::lround (attackPitches[attackPitches.size() / 2]);
        attack.key = key;
        const int historySize = (int) history.size();
        std::vector<float> sound ((size_t) count);

        for (int i = 0; i < count; ++i)
            sound[(size_t) i] = history[(size_t) ((historyEnd - count + i + historySize) % historySize)];

        KeySpectrum spectrum;

        if (key >= 0 && key <= 127
            && measureKeySpectrum (sound.data(), count, rate, key, calibrator.result(), spectrum)
            && !soundOfAnotherKey (sound.data(), count, rate, spectrum))
        {
            keepKeySpectrum (kept, spectrum);
            keptKey = key;
            attack.kept = true;
        }
    }

    attackSample = -1;
    return keptKey;
}

void KeyRecorder::clear()
{
    kept.clear();
    attackSample = -1;
    attackPitches.clear();
}
} // namespace mv::mic
