/*
 * Computes the magnitudes of a real frame with a complex transform of half its length. The
 * constructor prepares the window and the rotation factors; compute packs, transforms, then
 * separates the even and odd samples' spectra and joins them into the frame's.
 */
#include "Spectrum.h"

#include "Pitch.h"

#include <cmath>
#include <numbers>

namespace mv::mic
{
MagnitudeSpectrum::MagnitudeSpectrum (int frameLength)
    : length (frameLength)
    , fft (frameLength / 2)
    , window (hannWindow (frameLength))
    , data ((size_t) frameLength / 2)
    , unpack ((size_t) frameLength / 2)
{
    for (int k = 0; k < length / 2; ++k)
        unpack[(size_t) k] = std::polar (1.0f, (float) (-2.0 * std::numbers::pi * k / length));
}

void MagnitudeSpectrum::compute (const float* samples, float* out)
{
    const int half = length / 2;

    // Even samples as real parts, odd ones as imaginary parts: one complex FFT of half the length.
    for (int i = 0; i < half; ++i)
        data[(size_t) i] = { samples[2 * i] * window[(size_t) (2 * i)],
                             samples[2 * i + 1] * window[(size_t) (2 * i + 1)] };

    fft.forward (data.data());

    // Element 0 holds the even samples' sum as its real part and the odd samples' sum as its
    // imaginary part: their sum is bin 0, their difference bin half.
    out[0] = std::abs (data[0].real() + data[0].imag());
    out[half] = std::abs (data[0].real() - data[0].imag());

    for (int k = 1; k < half; ++k)
    {
        const auto z = data[(size_t) k];
        const auto w = std::conj (data[(size_t) (half - k)]);
        const auto even = 0.5f * (z + w);
        const auto d = z - w;
        const std::complex<float> odd (0.5f * d.imag(), -0.5f * d.real()); // -i/2 (z - w)
        const auto u = unpack[(size_t) k];
        // Odd samples sit one step later, so their spectrum is rotated by u before it is added.
        const float re = even.real() + u.real() * odd.real() - u.imag() * odd.imag();
        const float im = even.imag() + u.real() * odd.imag() + u.imag() * odd.real();
        out[k] = std::sqrt (re * re + im * im);
    }
}
} // namespace mv::mic
