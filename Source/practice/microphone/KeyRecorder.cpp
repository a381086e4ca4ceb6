#include "KeyRecorder.h"

#include "TopKeyReading.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace mv::mic
{
namespace
{
/** The calibration with key's pitch moved by cents: where a key named by its own peak is
    measured from (the top key may stand most of a semitone sharp of where its neighbours put
    it, beyond the reach of the measurement's search). */
Result tunedAt (const Result& calibration, int key, float cents)
{
    if (cents == 0.0f)
        return calibration;

    auto tuned = calibration;
    const float at = centsForKey (calibration, key) + cents;
    auto& table = tuned.keyCents;
    std::erase_if (table, [key] (const KeyCents& k) { return k.key == key; });
    const auto place = std::lower_bound (table.begin(), table.end(), key,
                                         [] (const KeyCents& k, int value) { return k.key < value; });
    table.insert (place, { key, at });
    return tuned;
}
} // namespace

float KeyRecorder::thresholdFor (const Result& calibration)
{
    return std::min (calibration.thresholdDb,
                     std::max (calibration.noiseFloorDb + Calibrator::thresholdMargin, lowestThresholdDb));
}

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
    const float threshold = thresholdFor (calibrator.result());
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
    // of the 85 ms window climbs for a few readings after any attack: not a new one). A key
    // struck over a louder or as loud a key lifts the 85 ms window little, but the newest sound
    // at once: its level against the sound just before it.
    const bool settled = attackSample < 0 || (double) (received - attackSample) / rate >= 0.15;
    const float blockRise = newestRise (newSamples);

    if (loud && (!wasLoud || ((rise > 6.0f || blockRise > blockAttackDb) && settled)))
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

    if (count >= (int) (keySpectrumSeconds() * rate))
    {
        const int historySize = (int) history.size();
        std::vector<float> sound ((size_t) count);

        for (int i = 0; i < count; ++i)
            sound[(size_t) i] = history[(size_t) ((historyEnd - count + i + historySize) % historySize)];

        const auto candidates = keysToTry (sound.data(), count, calibrator.result());

        if (!candidates.empty())
            attack.key = candidates.front().key;

        // Of the keys the sound holds clearly, the one whose partials it holds most of: a sound
        // that two keys' readings name is the one whose string it shows.
        KeySpectrum best;
        int mostPartials = 0;

        for (const auto& [key, fewestPartials, cents] : candidates)
        {
            KeySpectrum spectrum;
            const auto calibration = tunedAt (calibrator.result(), key, cents);

            if (!measureKeySpectrum (sound.data(), count, rate, key, calibration, spectrum, fewestPartials)
                || soundOfAnotherKey (sound.data(), count, rate, spectrum))
                continue;

            const auto partials = (int) std::count_if (spectrum.partials.begin(), spectrum.partials.end(),
                                                       [] (float amplitude) { return amplitude > 0.0f; });

            if (partials > mostPartials)
            {
                mostPartials = partials;
                best = spectrum;
            }
        }

        if (mostPartials > 0)
        {
            keepKeySpectrum (kept, best);
            keptKey = best.key;
            attack.key = best.key;
            attack.kept = true;
        }
    }

    attackSample = -1;
    return keptKey;
}

std::vector<KeyRecorder::Candidate> KeyRecorder::keysToTry (const float* sound, int count,
                                                            const Result& calibration)
{
    // The middle of the clear pitches, against the piano's own tuning (a piano tuned some cents
    // sharp puts a key that sounds a little sharp of it half a semitone from equal temperament).
    const auto keyOf = [&calibration] (float pitch)
    {
        const float tuned = pitch - centsForKey (calibration, (int) std::lround (pitch)) / 100.0f;
        const int key = (int) std::lround (tuned);
        return key >= 0 && key <= 127 ? key : -1;
    };

    int named = -1;

    // Other keys three clear readings or more name each, most named first: some sampled pianos'
    // attacks read a semitone off the sound that follows, and the spectrum is measured from both.
    std::vector<std::pair<int, int>> alsoNamed;

    if (attackPitches.size() >= 3)
    {
        std::sort (attackPitches.begin(), attackPitches.end());
        named = keyOf (attackPitches[attackPitches.size() / 2]);
        std::vector<std::pair<int, int>> counts;

        for (const float pitch : attackPitches)
        {
            const int key = keyOf (pitch);

            if (counts.empty() || counts.back().first != key)
                counts.push_back ({ key, 0 });

            ++counts.back().second;
        }

        for (const auto& [key, readings] : counts)
            if (key >= 0 && key != named && readings >= 3)
                alsoNamed.push_back ({ readings, key });

        std::sort (alsoNamed.rbegin(), alsoNamed.rend());
    }

    // The top octave gives few clear pitches, or its period read twice over: its spectrum names
    // it. A key known by its own strongest peak needs no more partials than that one (the top
    // strings of some pianos give little above their fundamental in the first fifth of a second).
    float topCents = 0.0f;
    const int top = topKeyOfAttack (sound, count, rate, calibration, &topCents);

    // No key lies above the keyboard's highest: a pitch read there over a top key's peak is that
    // key's sharp sound.
    if (named > calibration.highestKey && top >= 0)
        named = -1;

    if (named < 0)
        return top >= 0 ? std::vector<Candidate>{ { top, 1, topCents } } : std::vector<Candidate>{};

    if (top == named)
        return { { named, 1, 0.0f } };

    // Readings an octave or two apart: the pitch reading may have read the period twice over.
    // Any other disagreement names no key but the pitch reading's (a strong partial of a lower
    // key, or the echo of the key before, may be the treble's strongest peak).
    std::vector<Candidate> candidates{ { named, 0, 0.0f } };

    if (top > named && (top - named == 12 || top - named == 24))
        candidates.push_back ({ top, 1, topCents });

    for (const auto& also : alsoNamed)
        candidates.push_back ({ also.second, 0, 0.0f });

    return candidates;
}

float KeyRecorder::newestRise (int newSamples) const
{
    const int historySize = (int) history.size();
    const int block = std::min (newSamples, (int) (0.02 * rate));

    if (block <= 0 || 2 * block > historySize || received < 2 * block)
        return 0.0f;

    double newest = 0.0, before = 0.0;

    for (int i = 0; i < block; ++i)
    {
        const float a = history[(size_t) ((historyEnd - 1 - i + historySize) % historySize)];
        const float b = history[(size_t) ((historyEnd - 1 - block - i + historySize) % historySize)];
        newest += (double) a * a;
        before += (double) b * b;
    }

    return (float) (10.0 * std::log10 ((newest + 1e-12) / (before + 1e-12)));
}

void KeyRecorder::clear()
{
    kept.clear();
    attackSample = -1;
    attackPitches.clear();
}
} // namespace mv::mic
