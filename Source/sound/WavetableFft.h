#pragma once

#include <complex>
#include <vector>

namespace vesk::sarnel
{
/** Radix-2 transform of complex doubles, in place, for one power-of-two size: bit-reversal
    permutation, then butterflies over sub-lengths 2, 4, ..., size with twiddle steps
    exp (sign x 2 pi i / m). `sign` +1 is the inverse transform, -1 the forward one; neither
    direction scales. Used while building wavetables, off the audio thread (it allocates its
    twiddle table on construction). */
class WavetableFft
{
public:
    explicit WavetableFft (int size);

    int size() const { return length; }
    void perform (std::complex<double>* data, int sign) const;

private:
    int length;
    std::vector<std::complex<double>> twiddles; // exp (2 pi i k / size), k < size / 2
};

/** One-off transform of `size` values (builds its own twiddle table). */
void transformInPlace (std::complex<double>* data, int size, int sign);
} // namespace vesk::sarnel
