/*
 * Computes a forward complex FFT in place by the radix-2 method: the constructor prepares the
 * twiddle factors and bit-reversed indices, and forward() reorders the data with them, then merges
 * it in spans of 2, 4, 8 and so on up to the full length, which must be a power of two.
 */
#include "MicFft.h"

#include <numbers>
#include <utility>

namespace mv::mic
{
Fft::Fft (int length)
    : size (length)
    , twiddles ((size_t) length / 2)
    , reversed ((size_t) length)
{
    for (int k = 0; k < size / 2; ++k)
        twiddles[(size_t) k] = std::polar (1.0f, (float) (-2.0 * std::numbers::pi * k / size));

    int bits = 0;

    while ((1 << bits) < size)
        ++bits;

    for (int i = 0; i < size; ++i)
    {
        int r = 0;

        // With size 8, bits is 3 and index 3 (011) becomes 6 (110).
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);

        reversed[(size_t) i] = r;
    }
}

void Fft::forward (std::complex<float>* data) const
{
    // Each pair is swapped at its lower index only; a second swap would undo the first.
    for (int i = 0; i < size; ++i)
        if (reversed[(size_t) i] > i)
            std::swap (data[i], data[reversed[(size_t) i]]);

    for (int span = 2; span <= size; span *= 2)
    {
        const int step = size / span;
        const int half = span / 2;

        for (int start = 0; start < size; start += span)
        {
            for (int k = 0; k < half; ++k)
            {
                auto& a = data[start + k];
                auto& b = data[start + k + half];
                const auto w = twiddles[(size_t) (k * step)];
                // Written out: std::complex's product checks for infinities on every call.
                const std::complex<float> t (b.real() * w.real() - b.imag() * w.imag(),
                                             b.real() * w.imag() + b.imag() * w.real());
                b = a - t;
                a += t;
            }
        }
    }
}
} // namespace mv::mic
