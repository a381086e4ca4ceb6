/*
 * Fills a spectrum for one position p (0..1) in a wavetable family. The family functions either
 * write harmonic amplitudes directly or hand a one-cycle waveform to addMeasured, which samples
 * it, transforms it and adds the resulting bins. Contributions are added to what the spectrum
 * already holds, so a crossfade is two writers called with weights that sum to 1. A caller that
 * wants one shape alone has to start from a cleared spectrum.
 */
#include "sound/synthesiser/WavetableShapes.h"

#include "sound/synthesiser/WavetableFft.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::sarnel::shapes
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double halfPi = pi / 2.0;
constexpr int topHarmonic = 1023;

// Written shapes, each added with a weight so that blends mix the complex spectra.
void addSine (Spectrum& s, double weight) { s.addHarmonic (1, weight); }

void addTriangle (Spectrum& s, double weight)
{
    for (int k = 1; k <= topHarmonic; k += 2)
    {
        const double sign = (k % 4 == 1) ? 1.0 : -1.0;
        s.addHarmonic (k, weight * sign * (8.0 / (pi * pi)) / ((double) k * k));
    }
}

void addSaw (Spectrum& s, double weight)
{
    for (int k = 1; k <= topHarmonic; ++k)
        s.addHarmonic (k, weight * 2.0 / (k * pi));
}

void addPulse (Spectrum& s, double weight, double duty)
{
    for (int k = 1; k <= topHarmonic; ++k)
        s.addHarmonic (k, weight * (4.0 / (k * pi)) * std::sin (k * pi * duty), halfPi);
}

double gaussian (double f, double centre, double width)
{
    const double z = (f - centre) / width;
    return std::exp (-0.5 * z * z);
}

constexpr double vowels[5][3] = {
    { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 }, { 570, 840, 2410 }, { 300, 870, 2240 },
};

constexpr int drawbarHarmonics[9] = { 1, 3, 2, 4, 6, 8, 10, 12, 16 };
constexpr int drawbarSettings[8][9] = {
    { 0, 0, 8, 0, 0, 0, 0, 0, 0 }, { 8, 8, 8, 0, 0, 0, 0, 0, 0 }, { 8, 6, 8, 6, 0, 0, 0, 0, 0 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8 }, { 6, 8, 8, 6, 0, 0, 0, 0, 0 }, { 8, 0, 8, 0, 0, 8, 0, 0, 8 },
    { 0, 0, 8, 8, 0, 8, 0, 0, 0 }, { 8, 8, 8, 8, 0, 8, 0, 6, 8 },
};
} // namespace

void addMeasured (Spectrum& spectrum, const std::function<double (double)>& waveform)
{
    // Only harmonics from 8192 - 1023 = 7169 upwards fold back onto the bins that are kept, so
    // this density keeps the nearer ones out of waveforms with jumps.
    constexpr int length = 8192;
    // Kept per thread: the bank is built on one thread, but nothing stops two callers.
    thread_local RealWavetableFft transform (length);
    thread_local std::vector<double> samples ((size_t) length);
    thread_local std::vector<std::complex<double>> bins ((size_t) length / 2);

    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = waveform ((double) i / length);

    transform.forward (samples.data(), bins.data());

    // A unit sine leaves the unscaled 8192-point transform with magnitude 4096, so 0.25 brings it
    // to 1024. Bin 0 is skipped, which drops any constant offset in the waveform.
    for (int k = 1; k <= topHarmonic; ++k)
        spectrum.bins[(size_t) k] += 0.25 * bins[(size_t) k];
}

void basic (double p, Spectrum& s)
{
    if (p < 0.25)
    {
        addSine (s, 1.0 - 4.0 * p);
        addTriangle (s, 4.0 * p);
    }
    else if (p < 0.5)
    {
        const double x = 4.0 * (p - 0.25);
        addTriangle (s, 1.0 - x);
        addSaw (s, x);
    }
    else if (p < 0.75)
    {
        const double x = 4.0 * (p - 0.5);
        addSaw (s, 1.0 - x);
        addPulse (s, x, 0.5);
    }
    else
    {
        // Duty falls from 0.5 at p = 0.75, where the previous blend ends, to 0.05 at p = 1.
        addPulse (s, 1.0, 0.5 - 4.0 * (p - 0.75) * 0.45);
    }
}

void formant (double p, Spectrum& s)
{
    const double centre = std::pow (2.0, 6.0 * p);
    const double width = 0.18 * centre + 0.8;
    for (int k = 1; k <= 511; ++k)
        s.addHarmonic (k, (3.0 * gaussian (k, centre, width) + 0.12) / k);
}

void vocal (double p, Spectrum& s)
{
    // Holding v at 3 keeps row v + 1 inside the table: p = 1 gives v = 3 and x = 1, exactly the
    // last row, while p = 0.6 gives v = 2 and x = 0.4.
    const int v = std::min ((int) std::floor (4.0 * p), 3);
    const double x = 4.0 * p - v;
    double f[3];
    for (int i = 0; i < 3; ++i)
        f[i] = (1.0 - x) * vowels[v][i] + x * vowels[v + 1][i];

    for (int k = 1; k <= 255; ++k)
    {
        const double hz = 130.81 * k;
        const double a = 0.08 / std::pow ((double) k, 0.8) + gaussian (hz, f[0], 90.0)
                         + 0.55 * gaussian (hz, f[1], 110.0) + 0.3 * gaussian (hz, f[2], 150.0);
        s.addHarmonic (k, a / std::sqrt ((double) k));
    }
}

void fm (double p, Spectrum& s)
{
    const double index = 10.0 * std::pow (p, 1.5);
    addMeasured (s, [index] (double t) { return std::sin (2.0 * pi * t + index * std::sin (2.0 * pi * t)); });
}

void fold (double p, Spectrum& s)
{
    const double gain = 7.0 * p + 1.0, bias = 0.3 * p;
    addMeasured (s,
                 [gain, bias] (double t)
                 {
                     // Values within -1..1 pass unchanged and larger ones are reflected: 0.5 gives
                     // u = 0.375 and returns 0.5, while 1.5 gives u = 0.625 and also returns 0.5.
                     const double u = (gain * std::sin (2.0 * pi * t) + bias) * 0.25 + 0.25;
                     return 1.0 - 4.0 * std::abs (u - std::floor (u) - 0.5);
                 });
}

void sync (double p, Spectrum& s)
{
    const double ratio = 7.0 * p + 1.0;
    addMeasured (s,
                 [ratio] (double t)
                 {
                     const double rt = ratio * t;
                     return 2.0 * (rt - std::floor (rt)) - 1.0;
                 });
}

void organ (double p, Spectrum& s)
{
    const int setting = std::min ((int) std::floor (7.0 * p), 6);
    const double x = 7.0 * p - setting;
    for (int d = 0; d < 9; ++d)
    {
        const double level = (1.0 - x) * drawbarSettings[setting][d] + x * drawbarSettings[setting + 1][d];
        s.addHarmonic (drawbarHarmonics[d], level * 0.125);
    }
}

void crush (double p, Spectrum& s)
{
    // Steps per unit fall from 128 at p = 0 to 2 at p = 1, where 0.6 rounds to 0.5.
    const double levels = std::pow (2.0, 7.0 - 6.0 * p);
    addMeasured (s,
                 [p, levels] (double t)
                 {
                     const double w = (1.0 - p) * std::sin (2.0 * pi * t) + p * (2.0 * t - 1.0);
                     return std::round (w * levels) / levels; // std::round takes halves away from zero
                 });
}
} // namespace vesk::sarnel::shapes
