#include "sound/synthesiser/WavetableFft.h"

#include <cmath>
#include <utility>

namespace vesk::sarnel
{
WavetableFft::WavetableFft (int size)
    : length (size)
    , twiddles ((size_t) (size / 2))
{
    // Each twiddle is computed directly rather than by recurrence, so long transforms keep
    // full precision.
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int k = 0; k < size / 2; ++k)
    {
        const double angle = twoPi * k / size;
        twiddles[(size_t) k] = { std::cos (angle), std::sin (angle) };
    }
}

void WavetableFft::perform (std::complex<double>* data, int sign) const
{
    const int n = length;
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Plain doubles: the library's complex product checks for infinities on every call.
    auto* const values = reinterpret_cast<double*> (data);
    const auto* const table = reinterpret_cast<const double*> (twiddles.data());
    const double imagSign = sign >= 0 ? 1.0 : -1.0;

    for (int m = 2; m <= n; m <<= 1)
    {
        const int half = m / 2;
        const int stride = n / m; // exp (2 pi i k / m) = twiddle k x stride
        for (int k = 0; k < half; ++k)
        {
            const double wr = table[2 * k * stride];
            const double wi = imagSign * table[2 * k * stride + 1];
            for (int start = k; start < n; start += m)
            {
                double* const a = values + 2 * start;
                double* const b = values + 2 * (start + half);
                const double tr = wr * b[0] - wi * b[1];
                const double ti = wr * b[1] + wi * b[0];
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

RealWavetableFft::RealWavetableFft (int size)
    : length (size)
    , half (size / 2)
    , full (size)
    , work ((size_t) (size / 2))
{
}

void RealWavetableFft::inverse (const std::complex<double>* spectrum, double* samples)
{
    // Even samples come from X[k] + X[k + n/2], odd ones from (X[k] - X[k + n/2]) W^k with
    // W = exp (2 pi i / n); both are real, so one transform of n/2 carries them as its real and
    // imaginary parts.
    const int h = length / 2;
    for (int k = 0; k < h; ++k)
    {
        const auto a = spectrum[k], b = spectrum[k + h];
        const auto even = a + b;
        const auto d = a - b;
        const auto w = full.twiddle (k);
        const std::complex<double> odd (d.real() * w.real() - d.imag() * w.imag(),
                                        d.real() * w.imag() + d.imag() * w.real());
        work[(size_t) k] = { even.real() - odd.imag(), even.imag() + odd.real() };
    }
    half.perform (work.data(), +1);
    for (int m = 0; m < h; ++m)
    {
        samples[2 * m] = work[(size_t) m].real();
        samples[2 * m + 1] = work[(size_t) m].imag();
    }
}

void RealWavetableFft::forward (const double* samples, std::complex<double>* bins)
{
    const int h = length / 2;
    for (int m = 0; m < h; ++m)
        work[(size_t) m] = { samples[2 * m], samples[2 * m + 1] };
    half.perform (work.data(), -1);

    // Split the half-length result into the spectra of the even and odd samples, then join
    // them with the twiddles exp (-2 pi i k / n).
    for (int k = 0; k < h; ++k)
    {
        const auto z = work[(size_t) k];
        const auto zc = std::conj (work[(size_t) ((h - k) % h)]);
        const std::complex<double> even = 0.5 * (z + zc);
        const std::complex<double> diff = 0.5 * (z - zc); // = i x odd
        const std::complex<double> odd (diff.imag(), -diff.real());
        const auto w = std::conj (full.twiddle (k));
        bins[k] = even
                  + std::complex<double> (odd.real() * w.real() - odd.imag() * w.imag(),
                                          odd.real() * w.imag() + odd.imag() * w.real());
    }
}

void transformInPlace (std::complex<double>* data, int size, int sign)
{
    WavetableFft (size).perform (data, sign);
}
} // namespace vesk::sarnel
