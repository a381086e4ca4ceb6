#pragma once

#include <complex>
#include <vector>

namespace vesk::sarnel
{
/** Radix-2 transform of complex doubles, in place, for one power-of-two size: bit-reversal
    permutation, then butterflies over sub-lengths 2, 4, ..., size with twiddle steps
    exp (sign x 2 pi i / m). `sign` +1 is the inverse transform, -1 the forward one; neither
    direction scales. Used while building wavetables, off the audio thread (it allocates its
    tables on construction). */
class WavetableFft
{
public:
    explicit WavetableFft (int size);

    int size() const { return length; }
    void perform (std::complex<double>* data, int sign) const;

    /** exp (2 pi i k / size) for k < size / 2. */
    std::complex<double> twiddle (int k) const { return twiddles[(size_t) k]; }

private:
    int length;
    std::vector<std::complex<double>> twiddles;
};

/** The same transforms for real signals of a power-of-two length n (at least 4), through one
    complex transform of n / 2: the results equal those of the full-length transform. */
class RealWavetableFft
{
public:
    explicit RealWavetableFft (int size);

    int size() const { return length; }

    /** Unscaled inverse transform of a spectrum with conjugate symmetry (n values, of which
        spectrum[n - k] must be the conjugate of spectrum[k]): writes the n real samples. */
    void inverse (const std::complex<double>* spectrum, double* samples);

    /** Unscaled forward transform of n real samples: writes bins 0 .. n / 2 - 1. */
    void forward (const double* samples, std::complex<double>* bins);

private:
    int length;
    WavetableFft half;
    WavetableFft full; // for its twiddles only
    std::vector<std::complex<double>> work;
};

/** One-off transform of `size` values (builds its own twiddle table). */
void transformInPlace (std::complex<double>* data, int size, int sign);
} // namespace vesk::sarnel
