#include "TopKeyReading.h"

#include "KeySpectra.h"
#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mv::mic
{
namespace
{
// How far the strongest peak may lie from a key's expected fundamental: a top key's tuning
// strays further from any model than a middle key's, yet a sound half a semitone from two
// keys names neither.
constexpr double keyCents = 45.0;

// No key lies above the keyboard's highest: a sound up to a semitone sharp of it is that key
// (a real grand's C8 was measured 90 cents sharp).
constexpr double highestKeySharpCents = 100.0;

// The peak must stand this far above the median bin (a key, not the room), and be no less than
// this share of the spectrum's strongest peak (a key's own sound, not a partial of a lower key).
constexpr float clearAboveFloor = 10.0f;
constexpr float leastOfLoudest = 0.1f;

double typicalStretchCents (int key)
{
    return key <= firstTopReadingKey ? 0.0 : 40.0 * std::pow ((key - firstTopReadingKey) / 24.0, 1.5);
}
} // namespace

double trebleStretchCents (const Result& calibration, int key)
{
    const int lastMeasured = calibration.keyCents.empty() ? 0 : calibration.keyCents.back().key;
    return key <= lastMeasured ? 0.0 : typicalStretchCents (key) - typicalStretchCents (lastMeasured);
}

int topKeyOfAttack (const float* samples, int count, double sampleRate, const Result& calibration,
                    float* centsOut)
{
    int frame = 64;

    while (frame * 2 <= sampleRate * keySpectrumSeconds())
        frame *= 2;

    if (samples == nullptr || sampleRate <= 0.0 || count < frame
        || calibration.highestKey < firstTopReadingKey)
        return -1;

    MagnitudeSpectrum analyser (frame);
    std::vector<float> magnitudes ((size_t) analyser.binCount());
    analyser.compute (samples, magnitudes.data());
    const double binHz = sampleRate / frame;
    const int top = std::min (analyser.binCount() - 2, (int) (0.45 * sampleRate / binHz));
    const int bottom = std::max (1, (int) (25.0 / binHz));

    if (top <= bottom + 2)
        return -1;

    int loudest = bottom;

    for (int bin = bottom; bin <= top; ++bin)
        if (magnitudes[(size_t) bin] > magnitudes[(size_t) loudest])
            loudest = bin;

    // The strongest peak from half a semitone below the first key read here: a top key's
    // hammer knock and the body's resonances lie far below it and may be louder than its string.
    const int lowest = std::max (bottom, (int) (keyFrequency (calibration, firstTopReadingKey)
                                                * std::exp2 (-keyCents / 1200.0) / binHz));
    int peak = lowest;

    for (int bin = lowest; bin <= top; ++bin)
        if (magnitudes[(size_t) bin] > magnitudes[(size_t) peak])
            peak = bin;

    std::vector<float> sorted (magnitudes.begin() + bottom, magnitudes.begin() + top);
    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());

    if (peak <= lowest || peak >= top
        || magnitudes[(size_t) peak] < clearAboveFloor * sorted[sorted.size() / 2]
        || magnitudes[(size_t) peak] < leastOfLoudest * magnitudes[(size_t) loudest])
        return -1;

    // A parabola through the logarithms of the peak and its neighbours.
    const double l = std::log (std::max (1e-12f, magnitudes[(size_t) peak - 1]));
    const double c = std::log (std::max (1e-12f, magnitudes[(size_t) peak]));
    const double r = std::log (std::max (1e-12f, magnitudes[(size_t) peak + 1]));
    const double den = l - 2.0 * c + r;
    const double shift = std::abs (den) > 1e-12 ? std::clamp (0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
    const double hz = (peak + shift) * binHz;

    int best = -1;
    double bestCents = 1.0e9;

    for (int key = std::max (firstTopReadingKey, calibration.lowestKey); key <= calibration.highestKey; ++key)
    {
        const double expected =
            keyFrequency (calibration, key) * std::exp2 (trebleStretchCents (calibration, key) / 1200.0);
        const double cents = 1200.0 * std::log2 (hz / expected);

        if (std::abs (cents) < std::abs (bestCents))
        {
            best = key;
            bestCents = cents;
        }
    }

    if (best < 0)
        return -1;

    const bool highest = best == calibration.highestKey;

    if (bestCents < -keyCents || bestCents > (highest ? highestKeySharpCents : keyCents))
        return -1;

    if (centsOut != nullptr)
        *centsOut = (float) (bestCents + trebleStretchCents (calibration, best));

    return best;
}
} // namespace mv::mic
