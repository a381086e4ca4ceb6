/*
 * Checks the process-wide wavetable bank, along with the spectrum and transform code. A family
 * holds frames, and each frame holds a ladder of single-cycle levels with fewer and fewer
 * harmonics. The bank tests read those samples directly and measure them with JUCE's FFT, not the
 * project's own transform, so a mistake in the latter can't cancel itself out. The spectrum tests
 * then compare written harmonics with measured ones, and the real-signal transform with the
 * complex one.
 */
#include "sound/synthesiser/WavetableBank.h"
#include "sound/synthesiser/WavetableFft.h"
#include "sound/synthesiser/WavetableShapes.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using vesk::sarnel::Spectrum;
using vesk::sarnel::WavetableBank;
using vesk::sarnel::WavetableFamily;

constexpr double pi = 3.14159265358979323846;

/** Energy of harmonics 0..n/2 of one level, measured with a float FFT. */
std::vector<double> harmonicEnergies (const float* samples, int n)
{
    // n must be a power of two, as the FFT takes its base-2 logarithm: 2048 gives 11 and 256 gives
    // 8.
    const int order = (int) std::lround (std::log2 (n));
    juce::dsp::FFT fft (order);
    // The transform works in place and needs a buffer of twice its size, although only the first n
    // values are input.
    std::vector<float> data ((size_t) (2 * n), 0.0f);
    std::copy (samples, samples + n, data.begin());
    // A level is exactly one cycle, so bin k is harmonic k and no window is needed.
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> energy ((size_t) (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        energy[(size_t) k] = (double) data[(size_t) k] * data[(size_t) k];
    return energy;
}

TEST (WavetableBank, LayoutOfLevels)
{
    using F = WavetableFamily;
    // From level 2 to level 5 a level has eight samples per cycle of its highest harmonic, for
    // example 1024 for 128. Below that the length stays at 256 while the harmonics go on halving.
    const int lengths[] = { 2048, 2048, 2048, 1024, 512, 256, 256, 256, 256, 256, 256 };
    const int highest[] = { 1023, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1 };
    int offset = 0;
    for (int level = 0; level < F::levelCount; ++level)
    {
        EXPECT_EQ (F::levelLength (level), lengths[level]) << level;
        EXPECT_EQ (F::highestHarmonic (level), highest[level]) << level;
        EXPECT_EQ (F::levelOffsets[(size_t) level], offset) << level;
        // The extra 1 is the guard sample stored after each level.
        offset += lengths[level] + 1;
    }
    // The lengths add up to 9216, and eleven guards make the stride 9227.
    EXPECT_EQ (offset, F::frameStride);

    const auto& bank = WavetableBank::instance();
    const char* names[] = { "Basic", "Formant", "Vocal", "FM", "Fold", "Sync", "Organ", "Crush" };
    for (int f = 0; f < WavetableBank::familyCount; ++f)
    {
        const auto& family = bank.family (f);
        EXPECT_EQ (family.name, names[f]);
        // 64 frames of 9227 samples make 590528. Asserted so that the reads below stay inside the
        // array.
        ASSERT_EQ (family.samples.size(), 590528u);
        for (int frame : { 0, 37, 63 })
            for (int level = 0; level < F::levelCount; ++level)
            {
                const float* s = family.level (frame, level);
                // The guard repeats the first sample, which lets a reader interpolate from the
                // last sample to the next without wrapping.
                EXPECT_EQ (s[F::levelLength (level)], s[0]) << names[f] << " guard " << frame << "/" << level;
            }
    }
}

TEST (WavetableBank, EveryFramePeaksAtOneAndIsFinite)
{
    const auto& bank = WavetableBank::instance();
    for (int f = 0; f < WavetableBank::familyCount; ++f)
    {
        const auto& family = bank.family (f);
        // This has to come before the peak check: std::max (peak, NaN) keeps the old peak, so a
        // NaN would slip past it.
        for (float v : family.samples)
            ASSERT_TRUE (std::isfinite (v)) << family.name;

        for (int frame = 0; frame < WavetableFamily::frameCount; ++frame)
        {
            // Only level 0 is held to a peak of one. Removing harmonics changes the shape, so the
            // other levels may peak elsewhere.
            const float* s = family.level (frame, 0);
            float peak = 0.0f;
            for (int i = 0; i < 2048; ++i)
                peak = std::max (peak, std::abs (s[i]));
            EXPECT_EQ (peak, 1.0f) << family.name << " frame " << frame;
        }
    }
}

// Each level holds nothing above its highest harmonic, so an oscillator that picks the level for
// its pitch never folds partials back below half the sample rate.
TEST (WavetableBank, NoLevelHoldsHarmonicsAboveItsLimit)
{
    const auto& bank = WavetableBank::instance();
    for (int f = 0; f < WavetableBank::familyCount; ++f)
        for (int frame : { 0, 21, 42, 63 })
            for (int level = 0; level < WavetableFamily::levelCount; ++level)
            {
                const int n = WavetableFamily::levelLength (level);
                const auto energy = harmonicEnergies (bank.family (f).level (frame, level), n);
                double inside = 0.0, above = 0.0;
                // The conditional picks one of the two sums to add to. At level 0 the limit is
                // 1023, so bin 1024 alone counts as above.
                for (int k = 0; k <= n / 2; ++k)
                    (k <= WavetableFamily::highestHarmonic (level) ? inside : above) += energy[(size_t) k];
                // The limit is 90 dB below the wanted energy, which leaves room for rounding in
                // the float FFT.
                EXPECT_LE (above, 1e-9 * inside)
                    << bank.family (f).name << " frame " << frame << " level " << level;
                // Bin 0 was added to the inside sum above, so a constant offset has to be tested
                // for separately.
                EXPECT_LE (energy[0], 1e-9 * inside) << "no DC";
            }
}

struct SpectrumCase
{
    // Index in the order of the names checked above: 0 is Basic, 3 is FM, 6 is Organ and 7 is
    // Crush.
    int family;
    int frame;
    int level;
    std::vector<int> harmonics; // the only harmonics present
};

TEST (WavetableBank, FramesWithKnownHarmonics)
{
    const SpectrumCase cases[] = {
        { 0, 0, 0, { 1 } },       // Basic: a pure sine
        { 6, 0, 0, { 2 } },       // Organ setting 0: only the third drawbar
        { 6, 9, 0, { 1, 2, 3 } }, // Organ setting 1 exactly: the first three drawbars
        { 0, 40, 10, { 1 } },     // the top level keeps only the fundamental
        { 3, 63, 10, { 1 } },     { 7, 10, 10, { 1 } },
    };
    const auto& bank = WavetableBank::instance();
    for (const auto& c : cases)
    {
        const int n = WavetableFamily::levelLength (c.level);
        const auto energy = harmonicEnergies (bank.family (c.family).level (c.frame, c.level), n);
        // Both limits are relative to the total, so they hold whatever the level's length or
        // loudness: a wanted harmonic needs 0.1 % of the energy, and the others must stay 100 dB
        // down.
        double total = 0.0;
        for (double e : energy)
            total += e;
        for (int k = 0; k <= n / 2; ++k)
        {
            const bool wanted = std::find (c.harmonics.begin(), c.harmonics.end(), k) != c.harmonics.end();
            if (wanted)
                EXPECT_GT (energy[(size_t) k], 1e-3 * total)
                    << c.family << "/" << c.frame << " harmonic " << k;
            else
                EXPECT_LT (energy[(size_t) k], 1e-10 * total)
                    << c.family << "/" << c.frame << " harmonic " << k;
        }
    }
}

TEST (WavetableBank, BasicShapes)
{
    const auto& basic = WavetableBank::instance().family (0);

    // Frame 0 is a sine starting at zero phase.
    const float* sine = basic.level (0, 0);
    double worst = 0.0;
    for (int i = 0; i < 2048; ++i)
        worst = std::max (worst, std::abs (sine[i] - std::sin (2.0 * pi * i / 2048.0)));
    EXPECT_LT (worst, 1e-5);

    // Frame 63 is a 5 % pulse: about 102 of 2048 samples sit on its high part.
    const float* pulse = basic.level (63, 0);
    const auto high = std::count_if (pulse, pulse + 2048, [] (float v) { return v > 0.5f; });
    // 5 % of 2048 is 102.4, so counts from 95 to 110 pass. The margin allows for band-limited
    // edges, which are not vertical.
    EXPECT_NEAR ((double) high, 0.05 * 2048, 8.0);

    // Frame 47 is nearly a square: half the samples on each side.
    const float* square = basic.level (47, 0);
    const auto positive = std::count_if (square, square + 2048, [] (float v) { return v > 0.0f; });
    EXPECT_NEAR ((double) positive, 1024.0, 12.0);
}

TEST (WavetableSpectrum, MeasuredAndWrittenSinesAgree)
{
    auto written = std::make_unique<Spectrum>();
    auto measured = std::make_unique<Spectrum>();
    written->addHarmonic (1, 1.0);
    written->addHarmonic (3, 0.5, pi / 2); // cosine phase
    vesk::sarnel::shapes::addMeasured (*measured, [] (double t)
                                       { return std::sin (2 * pi * t) + 0.5 * std::cos (6 * pi * t); });

    // A unit sine over 2048 samples transforms to -1024i in its bin. A phase of pi / 2 turns the
    // sine into a cosine, so amplitude 0.5 lands as +512 on the real axis.
    EXPECT_NEAR (written->bins[1].imag(), -1024.0, 1e-9);
    EXPECT_NEAR (written->bins[3].real(), 512.0, 1e-9);
    // Every bin is compared, so energy leaking out of harmonics 1 and 3 would show as well.
    for (int k = 0; k < Spectrum::size; ++k)
    {
        EXPECT_NEAR (measured->bins[(size_t) k].real(), written->bins[(size_t) k].real(), 1e-8) << k;
        EXPECT_NEAR (measured->bins[(size_t) k].imag(), written->bins[(size_t) k].imag(), 1e-8) << k;
    }

    written->addHarmonic (0, 1.0); // outside 1..1023: ignored
    written->addHarmonic (1024, 1.0);
    EXPECT_EQ (written->bins[0], std::complex<double>{});
    EXPECT_EQ (written->bins[1024], std::complex<double>{});
}

TEST (WavetableSpectrum, TransformRoundTripScalesBySize)
{
    std::vector<std::complex<double>> data (64);
    // These frequencies don't fit a whole number of cycles into 64 points, so the energy spreads
    // over the bins.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = { std::sin (0.3 * (double) i), std::cos (1.7 * (double) i) };
    const auto original = data;
    vesk::sarnel::transformInPlace (data.data(), 64, -1);
    vesk::sarnel::transformInPlace (data.data(), 64, +1);
    // Neither direction divides by the size, so going there and back multiplies the data by 64.
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_NEAR (std::abs (data[i] / 64.0 - original[i]), 0.0, 1e-12) << i;

    // The real-signal forms agree with the complex transform.
    std::vector<double> real (64), back (64);
    // half holds bins 0 to 31 only; the real forward transform does not deliver bin 32.
    std::vector<std::complex<double>> full (64), half (32);
    for (size_t i = 0; i < real.size(); ++i)
        full[i] = real[i] = std::sin (0.3 * (double) i) + 0.25 * std::cos (2.9 * (double) i);
    vesk::sarnel::RealWavetableFft realFft (64);
    realFft.forward (real.data(), half.data());
    vesk::sarnel::transformInPlace (full.data(), 64, -1);
    for (size_t k = 0; k < half.size(); ++k)
        EXPECT_NEAR (std::abs (half[k] - full[k]), 0.0, 1e-12) << k;
    // The inverse is fed from full because this signal has energy in bin 32, which half lacks.
    realFft.inverse (full.data(), back.data());
    for (size_t i = 0; i < real.size(); ++i)
        EXPECT_NEAR (back[i] / 64.0, real[i], 1e-12) << i;
}

// The bank is built once per process, whichever thread asks first; its build time is reported.
TEST (WavetableBank, BuiltOnceAndTimed)
{
    const WavetableBank* fromThread = nullptr;
    // When this test runs alone, the worker is the first caller and the build happens on its
    // thread.
    std::thread worker ([&] { fromThread = &WavetableBank::instance(); });
    // The pointer may be read only after the join, which makes the worker's write visible here.
    worker.join();
    EXPECT_EQ (fromThread, &WavetableBank::instance());
    EXPECT_GT (fromThread->buildSeconds(), 0.0);
    // Puts the time into the test report, where it can be followed from run to run.
    RecordProperty ("buildSeconds", std::to_string (fromThread->buildSeconds()));
    std::cout << "wavetable bank built in " << fromThread->buildSeconds() << " s\n";
}
} // namespace
