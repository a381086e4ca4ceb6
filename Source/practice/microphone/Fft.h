#pragma once

/** A radix-2 fast Fourier transform of complex data, in place, for the microphone's spectra.

    One object serves one length (a power of two) and keeps its twiddle factors and bit
    reversal table, so a transform allocates nothing. Not thread-safe: each thread keeps its
    own.
*/

#include <complex>
#include <vector>

namespace mv::mic
{
class Fft
{
public:
    explicit Fft (int length);

    int length() const { return size; }

    /** Forward transform of length values in place: X[k] = sum x[n] e^(-2 pi i k n / length). */
    void forward (std::complex<float>* data) const;

private:
    int size;
    // The twiddle factors of each stage side by side, real and imaginary parts apart: the stage
    // of span s keeps e^(-2 pi i k / s), k < s / 2, from index s / 2, so its loop reads them in
    // order and the compiler can vectorise it.
    std::vector<float> twiddleReal, twiddleImag;
    std::vector<int> reversed;
};
} // namespace mv::mic
