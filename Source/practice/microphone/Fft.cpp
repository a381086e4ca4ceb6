#include "Fft.h"

#include <numbers>
#include <utility>

namespace mv::mic
{
Fft::Fft (int length)
    : size (length)
    , twiddleReal ((size_t) length)
    , twiddleImag ((size_t) length)
    , reversed ((size_t) length)
{
    for (int span = 2; span <= size; span *= 2)
    {
        const int half = span / 2;
        const int step = size / span;

        for (int k = 0; k < half; ++k)
        {
            // The same value for every stage as e^(-2 pi i (k step) / size).
            const auto w = std::polar (1.0f, (float) (-2.0 * std::numbers::pi * (k * step) / size));
            twiddleReal[(size_t) (half + k)] = w.real();
            twiddleImag[(size_t) (half + k)] = w.imag();
        }
    }

    int bits = 0;

    while ((1 << bits) < size)
        ++bits;

    for (int i = 0; i < size; ++i)
    {
        int r = 0;

        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);

        reversed[(size_t) i] = r;
    }
}

void Fft::forward (std::complex<float>* data) const
{
    for (int i = 0; i < size; ++i)
        if (reversed[(size_t) i] > i)
            std::swap (data[i], data[reversed[(size_t) i]]);

    // Complex values are laid out as pairs of floats: the butterflies work on the floats, which
    // spares std::complex's checks and lets the loops be vectorised.
    float* values = reinterpret_cast<float*> (data);

    for (int span = 2; span <= size; span *= 2)
    {
        const int half = span / 2;
        const float* wr = twiddleReal.data() + half;
        const float* wi = twiddleImag.data() + half;

        for (int start = 0; start < size; start += span)
        {
            float* a = values + 2 * start;
            float* b = a + 2 * half;

            for (int k = 0; k < half; ++k)
            {
                const float br = b[2 * k], bi = b[2 * k + 1];
                const float tr = br * wr[k] - bi * wi[k];
                const float ti = br * wi[k] + bi * wr[k];
                const float ar = a[2 * k], ai = a[2 * k + 1];
                b[2 * k] = ar - tr;
                b[2 * k + 1] = ai - ti;
                a[2 * k] = ar + tr;
                a[2 * k + 1] = ai + ti;
            }
        }
    }
}
} // namespace mv::mic
