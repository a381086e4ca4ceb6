/*
 * Pitch is found in the time domain: yinPitch compares a block with itself shifted by each lag,
 * picks the lag where the two differ least, and turns it into a frequency. It overwrites the
 * analyser's normalised array on each call and reads its lag limits and threshold. goertzelPower
 * and hannWindow keep no state.
 */
#include "Pitch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mv::mic
{
YinAnalyser::YinAnalyser (double rate, float yinThreshold)
    : threshold (yinThreshold)
    , sampleRate (rate)
    , minimumLag (std::max (2, (int) std::floor (rate / 4400.0)))
    , maximumLag ((int) std::ceil (rate / 25.0))
    , normalised ((size_t) std::max (0, maximumLag + 2), 1.0f)
{
}

std::pair<float, float> yinPitch (YinAnalyser& yin, const float* x, int count)
{
    // Capping the lag at half the block keeps x[j + tau] inside it, and every lag sums the same
    // width of samples.
    const int c = std::min (count / 2, yin.maximumLag);

    if (yin.minimumLag + 2 >= c)
        return { 0.0f, 0.0f };

    auto& d = yin.normalised;
    const int width = count - c;
    double runningSum = 0.0;
    d[0] = 1.0f;

    for (int tau = 1; tau <= c; ++tau)
    {
        double sum = 0.0;

        for (int j = 0; j < width; ++j)
        {
            const double diff = (double) x[j] - (double) x[j + tau];
            sum += diff * diff;
        }

        runningSum += sum;
        // Dividing by the mean difference so far keeps short lags from winning merely by being
        // short; silence gives 1, hence clarity 0.
        d[(size_t) tau] = runningSum > 0.0 ? (float) (tau * sum / runningSum) : 1.0f;
    }

    int tau = -1;

    // The first dip under the threshold wins, not the deepest, since multiples of the period dip
    // too.
    for (int t = yin.minimumLag; t < c; ++t)
    {
        if (d[(size_t) t] < yin.threshold)
        {
            tau = t;

            while (tau + 1 <= c && d[(size_t) tau + 1] < d[(size_t) tau])
                ++tau;

            break;
        }
    }

    if (tau < 0)
    {
        tau = yin.minimumLag;

        for (int t = yin.minimumLag + 1; t < c; ++t)
            if (d[(size_t) t] < d[(size_t) tau])
                tau = t;
    }

    double refined = tau;

    if (tau > 1 && tau + 1 < c)
    {
        const double a = d[(size_t) tau - 1];
        const double b = d[(size_t) tau];
        const double e = d[(size_t) tau + 1];
        const double den = a - 2.0 * b + e;

        // Neighbours 0.2, 0.1, 0.1 give den 0.1 and shift the lag by +0.5.
        if (den > 1e-12)
            refined = tau + (a - e) * 0.5 / den;
    }

    const float frequency = refined > 0.0 ? (float) (yin.sampleRate / refined) : 0.0f;
    const float clarity = std::max (0.0f, 1.0f - d[(size_t) tau]);
    return { frequency, clarity };
}

float goertzelPower (double sampleRate, const float* x, int n, double frequency)
{
    if (!(frequency > 0.0 && frequency < sampleRate * 0.5))
        return 0.0f;

    const double k = 2.0 * std::cos (2.0 * std::numbers::pi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }

    // Not divided by n, so compare only equal lengths.
    return (float) (s1 * s1 + s2 * s2 - k * s1 * s2);
}

std::vector<float> hannWindow (int n)
{
    std::vector<float> window ((size_t) std::max (0, n));

    for (int i = 0; i < n; ++i)
        window[(size_t) i] =
            n > 1 ? (float) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / (n - 1))) : 1.0f;

    return window;
}
} // namespace mv::mic
