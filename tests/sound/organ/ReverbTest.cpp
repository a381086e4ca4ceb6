/*
 * Checks the reverb by its reported geometry and by its sound. Line lengths, pre-delay and line
 * gains are compared with figures for given rates, sizes and decays; then an impulse is sent
 * through process and the fall in energy of its tail is measured. In the prepared cases prepare
 * comes before setParameters and process, and a last test leaves prepare out and expects silence.
 */
#include "sound/organ/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using mv::organ::Reverb;

// Lengths are in samples at the given rate, and decay is in seconds.
struct RoomCase
{
    double rate, size, decay;
    int shortestLine, longestLine, preDelay;
    float shortestGain, longestGain; // 0: not checked
};

// At size 0.6, doubling the rate doubles the lengths, 1712 to 3424 and 1440 to 2880. The
// pre-delays fit 12 ms plus 30 ms times the size: 576, 1440 and 2016 samples at 48000 Hz. The gain
// 0.9557 fits a loss of 60 dB over the decay, 10^(-3 * 2425 / (48000 * 7.7)).
const RoomCase roomCases[] = {
    { 48000, 0.6, 3.0, 1712, 3673, 1440, 0, 0 },
    { 48000, 1.0, 7.7, 2425, 5203, 2016, 0.9557f, 0.9071f },
    { 96000, 0.6, 3.0, 3424, 7346, 2880, 0, 0 },
    { 48000, 0.0, 1.0, 642, 1377, 576, 0, 0 },
};

TEST (OrganReverb, LineLengthsPreDelayAndGains)
{
    for (const auto& c : roomCases)
    {
        Reverb room;
        room.prepare (c.rate);
        room.setParameters (c.size, c.decay, 0.4);
        EXPECT_EQ (room.lineLength (0), c.shortestLine) << c.rate << " " << c.size;
        EXPECT_EQ (room.lineLength (Reverb::lineCount - 1), c.longestLine) << c.rate << " " << c.size;
        EXPECT_EQ (room.preDelayLength(), c.preDelay) << c.rate << " " << c.size;
        for (int i = 1; i < Reverb::lineCount; ++i)
            EXPECT_GT (room.lineLength (i), room.lineLength (i - 1));
        if (c.shortestGain > 0)
        {
            EXPECT_NEAR (room.lineGain (0), c.shortestGain, 1e-3);
            EXPECT_NEAR (room.lineGain (Reverb::lineCount - 1), c.longestGain, 1e-3);
        }
    }
}

TEST (OrganReverb, DecayBelowATenthOfASecondCountsAsATenth)
{
    Reverb a, b;
    a.prepare (48000);
    b.prepare (48000);
    a.setParameters (0.5, 0.01, 0.4);
    b.setParameters (0.5, 0.1, 0.4);
    for (int i = 0; i < Reverb::lineCount; ++i)
        EXPECT_FLOAT_EQ (a.lineGain (i), b.lineGain (i));
}

// Sum of squares over samples from up to but not including to; the caller keeps both within the
// vector.
double energy (const std::vector<float>& x, int from, int to)
{
    double e = 0;
    for (int i = from; i < to; ++i)
        e += (double) x[(std::size_t) i] * x[(std::size_t) i];
    return e;
}

// The tail loses 60 dB in about the decay time, stays finite, and clear silences it at once.
TEST (OrganReverb, TailDecaysAtTheSetRateAndClearSilencesIt)
{
    constexpr double rate = 48000;
    for (double decay : { 1.0, 2.0 })
    {
        Reverb room;
        room.prepare (rate);
        room.setParameters (0.6, decay, 0.4);

        // One second of output is enough, as the later window ends at 0.9 s.
        std::vector<float> tail ((std::size_t) rate);
        for (std::size_t i = 0; i < tail.size(); ++i)
        {
            // A single full-scale sample on both channels, then silence: whatever comes out
            // afterwards is the tail.
            const auto [l, r] = room.process (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
            tail[i] = l + r;
        }

        const int w = (int) (0.1 * rate);
        const double early = energy (tail, (int) (0.3 * rate), (int) (0.3 * rate) + w);
        const double late = energy (tail, (int) (0.8 * rate), (int) (0.8 * rate) + w);
        // Stops here on a silent tail, which would otherwise make the ratio below a division by
        // zero.
        ASSERT_GT (early, 0.0);
        const double dropDb = 10.0 * std::log10 (late / early);
        // The windows start 0.5 s apart, so the expected drop is 30 dB for a decay of 1 s and 15
        // dB for 2 s, give or take 8 dB.
        EXPECT_NEAR (dropDb, -60.0 * 0.5 / decay, 8.0) << "decay " << decay;

        room.clear();
        // 4096 samples outlast both the pre-delay (1440) and the longest line (3673) at this size,
        // so sound left in either would come out.
        for (int i = 0; i < 4096; ++i)
        {
            const auto [l, r] = room.process (0.0f, 0.0f);
            ASSERT_EQ (l, 0.0f);
            ASSERT_EQ (r, 0.0f);
        }
    }
}

TEST (OrganReverb, UnpreparedRoomIsSilent)
{
    Reverb room;
    // Setting parameters before prepare must be harmless too.
    room.setParameters (1.0, 5.0, 0.2);
    const auto [l, r] = room.process (1.0f, 1.0f);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
}
} // namespace
