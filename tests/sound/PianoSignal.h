#pragma once

// Measurements on rendered piano sound, shared by the piano tests.

#include <algorithm>
#include <cmath>
#include <vector>

namespace mv::test
{
/** Magnitude of the Hann-windowed spectrum of x at frequency f. */
inline double spectrumAt (const std::vector<float>& x, double sampleRate, double f)
{
    // The analysis phasor and the window turn by fixed rotations instead of calling cos per sample.
    const double w = 2.0 * M_PI * f / sampleRate;
    const double v = 2.0 * M_PI / (double) x.size();
    const double cw = std::cos (w), sw = std::sin (w), cv = std::cos (v), sv = std::sin (v);
    double pr = 1.0, pi = 0.0, wr = 1.0, wi = 0.0;
    double re = 0.0, im = 0.0;
    for (float sample : x)
    {
        const double weighted = sample * (0.5 - 0.5 * wr);
        re += weighted * pr;
        im -= weighted * pi;
        const double npr = pr * cw - pi * sw;
        pi = pi * cw + pr * sw;
        pr = npr;
        const double nwr = wr * cv - wi * sv;
        wi = wi * cv + wr * sv;
        wr = nwr;
    }
    return std::hypot (re, im);
}

/** The frequency of the strongest spectral peak between lo and hi (Hz). */
inline double peakFrequency (const std::vector<float>& x, double sampleRate, double lo, double hi)
{
    const double binWidth = sampleRate / (double) x.size();
    double best = lo, bestValue = -1.0;
    for (double f = lo; f <= hi; f += binWidth / 8.0)
    {
        const double value = spectrumAt (x, sampleRate, f);
        if (value > bestValue)
            bestValue = value, best = f;
    }
    // Golden-section refinement around the coarse peak.
    double a = best - binWidth / 8.0, b = best + binWidth / 8.0;
    for (int i = 0; i < 40; ++i)
    {
        const double m1 = a + (b - a) * 0.382, m2 = a + (b - a) * 0.618;
        if (spectrumAt (x, sampleRate, m1) < spectrumAt (x, sampleRate, m2))
            a = m1;
        else
            b = m2;
    }
    return (a + b) / 2.0;
}

inline double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace mv::test
