/*
 * Builds the wavetables by inverse Fourier transform. The constructor hands each shape function to
 * makeFamily, which asks it for one spectrum per frame, cuts that spectrum off at each level's
 * highest harmonic, transforms it and scales the whole frame by the peak of level 0. The result is
 * stored once in a function-local static and only read afterwards.
 */
#include "sound/synthesiser/WavetableBank.h"

#include "sound/synthesiser/WavetableFft.h"
#include "sound/synthesiser/WavetableShapes.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace vesk::sarnel
{
void Spectrum::addHarmonic (int k, double amplitude, double phase)
{
    if (k < 1 || k > 1023)
        return;
    bins[(size_t) k] +=
        std::complex<double> (1024.0 * amplitude * std::sin (phase), -1024.0 * amplitude * std::cos (phase));
}

const WavetableBank& WavetableBank::instance()
{
    static const WavetableBank bank;
    return bank;
}

WavetableBank::WavetableBank()
{
    const auto start = std::chrono::steady_clock::now();

    // Families are found by position alone, so the order of these calls must match the Table enum.
    families.reserve (familyCount);
    addFamily ("Basic", shapes::basic);
    addFamily ("Formant", shapes::formant);
    addFamily ("Vocal", shapes::vocal);
    addFamily ("FM", shapes::fm);
    addFamily ("Fold", shapes::fold);
    addFamily ("Sync", shapes::sync);
    addFamily ("Organ", shapes::organ);
    addFamily ("Crush", shapes::crush);

    secondsToBuild = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void WavetableBank::addFamily (std::string name, const SpectrumFunction& spectrumOf)
{
    families.push_back (makeFamily (std::move (name), spectrumOf));
}

WavetableFamily WavetableBank::makeFamily (std::string name, const SpectrumFunction& spectrumOf)
{
    using F = WavetableFamily;

    F family;
    family.name = std::move (name);
    family.samples.assign ((size_t) F::frameCount * F::frameStride, 0.0f);

    auto spectrum = std::make_unique<Spectrum>();
    std::vector<std::complex<double>> buffer (2048);
    std::vector<double> samples (2048);
    RealWavetableFft transforms[] = { RealWavetableFft (256), RealWavetableFft (512), RealWavetableFft (1024),
                                      RealWavetableFft (2048) };

    for (int frame = 0; frame < F::frameCount; ++frame)
    {
        spectrum->clear();
        // Dividing by 63 makes the first frame exactly 0 and the last exactly 1.
        spectrumOf ((double) frame / (F::frameCount - 1), *spectrum);
        spectrum->bins[0] = {};

        float* const frameStart = family.samples.data() + (size_t) frame * F::frameStride;

        for (int level = 0; level < F::levelCount; ++level)
        {
            const int n = F::levelLength (level);
            const int h = F::highestHarmonic (level);
            // The bins are sized for 2048 points. At n = 256 a harmonic of amplitude a gives two
            // bins of 128a, whose sum 256a divided by n below is a again, so loudness does not
            // depend on level length.
            const double scale = n / 2048.0;

            // The buffer is reused, so bins above h must be cleared each time. A complex double is
            // laid out as two doubles, hence 2 * n.
            std::fill_n (reinterpret_cast<double*> (buffer.data()), 2 * n, 0.0);
            for (int k = 1; k <= h; ++k)
            {
                buffer[(size_t) k] = scale * spectrum->bins[(size_t) k];
                // The mirrored conjugate makes the output real. As h is at most n / 2 - 1, the two
                // halves never overlap.
                buffer[(size_t) (n - k)] = std::conj (buffer[(size_t) k]);
            }

            const int which = n == 256 ? 0 : n == 512 ? 1 : n == 1024 ? 2 : 3;
            transforms[which].inverse (buffer.data(), samples.data());

            float* const out = frameStart + F::levelOffsets[(size_t) level];
            for (int s = 0; s < n; ++s)
                out[s] = (float) (samples[(size_t) s] / n);
            out[n] = out[0];
        }

        // One scale for all levels, taken from level 0, so levels swap without a jump in loudness.
        float peak = 0.0f;
        for (int s = 0; s < F::levelLength (0); ++s)
            peak = std::max (peak, std::abs (frameStart[s]));

        // A silent frame is left as it is, avoiding a division by nearly zero.
        if (peak > 1e-9f)
            for (int s = 0; s < F::frameStride; ++s)
                frameStart[s] /= peak; // dividing keeps the peak sample at exactly 1
    }
    return family;
}
} // namespace vesk::sarnel
