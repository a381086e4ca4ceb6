/*
 * Turns a frame of samples into power per cell of a logarithmic pitch grid. The constructors fix
 * the grid's size, the two weightings of the frame and the highest bin read. compute transforms
 * both weightings at once, separates them bin by bin, derives a frequency shift from their ratio
 * and adds the shifted power to the grid.
 */
#include "ReassignedSpectrum.h"

#include "Pitch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mv::mic
{
// At 48 kHz topHz is 8000, and 60 x log2 (320) = 499.3 gives 499 cells, numbered 0 to 498.
PitchGrid::PitchGrid (double sampleRate)
    : topHz (std::min (8000.0, 0.45 * sampleRate))
    , cells (std::max (1, (int) std::floor (1200.0 * std::log2 (topHz / lowestHz) / stepCents)))
{
}

double PitchGrid::frequency (double cell) const { return lowestHz * std::exp2 (cell * stepCents / 1200.0); }

double PitchGrid::cellOf (double f) const { return 1200.0 * std::log2 (f / lowestHz) / stepCents; }

ReassignedSpectrum::ReassignedSpectrum (int frameLength, double sampleRate, const PitchGrid& pitchGrid)
    : length (frameLength)
    , rate (sampleRate)
    , grid (pitchGrid)
    , fft (frameLength)
    , window (hannWindow (frameLength))
    , slope ((size_t) frameLength)
    , data ((size_t) frameLength)
    , topBin (std::min (frameLength / 2 - 1, (int) std::floor (pitchGrid.topHz * frameLength / sampleRate)))
{
    for (int n = 0; n < length; ++n)
        slope[(size_t) n] =
            (float) (std::numbers::pi / (length - 1) * std::sin (2.0 * std::numbers::pi * n / (length - 1)));
}

void ReassignedSpectrum::compute (const float* samples, float* power)
{
    std::fill (power, power + grid.cells, 0.0f);

    // The windowed frame as real parts and the frame times the window's slope as imaginary
    // parts: one transform gives both spectra.
    for (int n = 0; n < length; ++n)
        data[(size_t) n] = { samples[n] * window[(size_t) n], samples[n] * slope[(size_t) n] };

    fft.forward (data.data());
    const double binHz = rate / length;
    const float scale = (float) (length / (2.0 * std::numbers::pi));

    for (int k = 1; k <= topBin; ++k)
    {
        const auto z = data[(size_t) k];
        // Running k from 1 to below length / 2 keeps the mirrored index length - k inside data.
        const auto w = std::conj (data[(size_t) (length - k)]);
        const auto plain = 0.5f * (z + w);
        const auto d = z - w;
        const std::complex<float> sloped (0.5f * d.imag(), -0.5f * d.real()); // -i/2 (z - w)
        const float p = plain.real() * plain.real() + plain.imag() * plain.imag();

        // Keeps the division by p below away from zero.
        if (p <= 1e-20f)
            continue;

        // How far the partial filling this bin lies from the bin's centre, in bins:
        // -Im (sloped x conj (plain)) / |plain|^2, scaled.
        const float cross = sloped.imag() * plain.real() - sloped.real() * plain.imag();
        // Noise or overlapping partials can give a wild ratio; the clamp keeps the power within
        // 1.5 bins of its origin.
        const float offset = std::clamp (-cross / p * scale, -1.5f, 1.5f);
        const double f = (k + offset) * binHz;

        if (f <= PitchGrid::lowestHz || f >= grid.topHz)
            continue;

        const double cell = grid.cellOf (f);
        const int below = (int) std::floor (cell);
        // A cell of 10.25 gives 0.75 of the power to cell 10 and 0.25 to cell 11.
        const float above = (float) (cell - below);

        if (below >= 0 && below < grid.cells)
            power[below] += p * (1.0f - above);

        // With 499 cells, a position of 498.6 leaves 0.4 of the power in cell 498 and drops the
        // rest.
        if (below + 1 >= 0 && below + 1 < grid.cells)
            power[below + 1] += p * above;
    }
}
} // namespace mv::mic
