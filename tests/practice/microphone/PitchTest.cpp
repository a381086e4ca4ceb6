#include "practice/microphone/Pitch.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

struct YinCase
{
    double sampleRate;
    int window;
    bool harmonic;
};

class MicYin : public ::testing::TestWithParam<YinCase>
{
};

TEST_P (MicYin, FindsTheFundamentalWithinAFewCentsAcrossThePiano)
{
    const auto c = GetParam();
    mic::YinAnalyser yin (c.sampleRate);
    // The 2048 window reaches down to about 47 Hz; the piano's lowest keys need 4096.
    const int lowestKey = c.window == 4096 ? 21 : 32;

    for (int key : { 21, 23, 28, 32, 40, 52, 64, 69, 81, 93, 100, 105, 108 })
    {
        if (key < lowestKey)
            continue;

        const double f = mictest::equalTempered (key, 13.0); // between the keys' own pitches
        const auto x = c.harmonic ? mictest::harmonicTone (c.sampleRate, f, c.window)
                                  : mictest::sine (c.sampleRate, f, c.window);
        const auto [found, clarity] = mic::yinPitch (yin, x.data(), c.window);

        // In the top octave a period is 10 to 20 samples and the parabolic refinement of the
        // lag leaves up to about a tenth of a semitone; the detector allows half a semitone.
        EXPECT_NEAR (centsBetween (found, f), 0.0, key <= 93 ? 3.0 : 15.0)
            << "key " << key << " at " << c.sampleRate;
        EXPECT_GT (clarity, 0.9f) << "key " << key;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, MicYin,
                          ::testing::Values (YinCase{ 44100.0, 4096, false }, YinCase{ 44100.0, 4096, true },
                                             YinCase{ 48000.0, 4096, false }, YinCase{ 48000.0, 4096, true },
                                             YinCase{ 44100.0, 2048, true }, YinCase{ 48000.0, 2048, true }));

TEST (MicYin, NoiseIsUnclearAndShortBlocksGiveNothing)
{
    mic::YinAnalyser yin (48000.0);
    std::vector<float> noise (4096, 0.0f);
    mictest::addNoise (noise, 0.5f);
    EXPECT_LT (mic::yinPitch (yin, noise.data(), 4096).second, 0.5f);

    // At 48 kHz the shortest lag is 10: a block of 24 samples leaves no room to search.
    const auto x = mictest::sine (48000.0, 3000.0, 24);
    EXPECT_EQ (mic::yinPitch (yin, x.data(), 24), std::make_pair (0.0f, 0.0f));

    const std::vector<float> silence (4096, 0.0f);
    EXPECT_EQ (mic::yinPitch (yin, silence.data(), 4096).second, 0.0f);
}

TEST (MicGoertzel, MeasuresThePowerOfOneFrequency)
{
    const double fs = 48000.0;
    const int n = 4800; // a whole number of periods of 1000 Hz
    const auto x = mictest::sine (fs, 1000.0, n, 0.5f);
    const double expected = std::pow (0.5 * n / 2.0, 2.0);

    EXPECT_NEAR (mic::goertzelPower (fs, x.data(), n, 1000.0) / expected, 1.0, 1e-3);
    EXPECT_LT (mic::goertzelPower (fs, x.data(), n, 1100.0) / expected, 1e-3);
    EXPECT_EQ (mic::goertzelPower (fs, x.data(), n, 0.0), 0.0f);
    EXPECT_EQ (mic::goertzelPower (fs, x.data(), n, 24000.0), 0.0f);
    EXPECT_EQ (mic::goertzelPower (fs, x.data(), n, -5.0), 0.0f);
}

TEST (MicHann, IsSymmetricWithZeroEndsAndUnitCentre)
{
    const auto w = mic::hannWindow (2048);
    ASSERT_EQ (w.size(), 2048u);
    EXPECT_EQ (w.front(), 0.0f);
    EXPECT_NEAR (w.back(), 0.0f, 1e-7f);
    EXPECT_NEAR (w[1023], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ (w[100], w[2047 - 100]);
}
} // namespace
