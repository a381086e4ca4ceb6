#pragma once

/** Magnitude spectra of Hann-windowed frames, for the note detector's onsets and for measuring
    the learner's key spectra.

    One object serves one frame length (a power of two, 64 or more) and keeps every buffer it
    needs, so computing a spectrum allocates nothing: the frame's even and odd samples go into
    one complex transform of half the length, unpacked into the spectrum of the real frame.

    Not thread-safe: each thread keeps its own.
*/

#include "Fft.h"

#include <complex>
#include <vector>

namespace mv::mic
{
class MagnitudeSpectrum
{
public:
    explicit MagnitudeSpectrum (int frameLength);

    int frameLength() const { return length; }
    /** Bins 0 .. frameLength / 2, bin i at i x sampleRate / frameLength. */
    int binCount() const { return length / 2 + 1; }

    /** |FFT (samples x Hann)| of frameLength samples into out (binCount values). A sine of
        amplitude a at a bin's centre reads a x frameLength / 4 there. */
    void compute (const float* samples, float* out);

private:
    int length;
    Fft fft;
    std::vector<float> window;
    std::vector<std::complex<float>> data;
    std::vector<std::complex<float>> unpack; // e^(-2 pi i k / length), k < length / 2
};
} // namespace mv::mic
