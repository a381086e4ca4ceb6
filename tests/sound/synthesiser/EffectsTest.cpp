/*
 * Exercises the effects chain by feeding it impulses, noise, constants or silence and measuring
 * what comes back. Settings start from the default preset with a few fields changed, and
 * processing overwrites the left and right buffers in place. Delay lines and tails live in the
 * effects object, so consecutive calls form one stream, and most cases build a fresh object to
 * start from silence. Echo times are found by searching for the first loud sample, tails are
 * judged by their energy, and the remaining checks set limits on the level under harsh input.
 */
#include "sound/synthesiser/Effects.h"
#include "sound/synthesiser/Presets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vesk::sarnel;

// Repeatable noise between -level and level from a 32-bit xorshift generator. The seed must not be
// 0: shifts and exclusive-ors would keep it at 0 and each sample would be -level. Different seeds
// are used for left and right so that the channels differ.
std::vector<float> noise (int count, float level, uint32_t seed = 0x9e3779b9u)
{
    std::vector<float> v ((size_t) count);
    for (auto& x : v)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        x = level * (2.0f * (float) seed / 4294967296.0f - 1.0f);
    }
    return v;
}

// Depends on the default preset having its effects switched off, which the first test asserts. If
// that default changed, tests that enable a single effect would measure several at once.
EffectSettings allOff()
{
    auto preset = defaultPreset();
    return EffectSettings::fromPreset (preset, 120.0);
}

TEST (SynthEffects, EverythingOffLeavesTheSignalAlone)
{
    Effects fx;
    fx.prepare (48000.0f);
    auto left = noise (512, 0.8f), right = noise (512, 0.8f, 7u);
    const auto l0 = left, r0 = right;
    const auto s = allOff();
    ASSERT_FALSE (s.distortionOn || s.chorusOn || s.delayOn || s.reverbOn);
    fx.process (left.data(), right.data(), 512, s);
    // Compared for exact equality: with the effects off, not even a rounding error may be added.
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
}

struct DelayTimeCase
{
    int sync;      // "delay.sync" entry
    double timeMs; // "delay.time"
    double tempo;
    double seconds;
};

TEST (SynthEffects, DelayTimeFromSyncOrMilliseconds)
{
    // A beat lasts 60 / tempo seconds. At 120 a quarter is 0.5 s, a bar of four beats 2 s, and a
    // dotted eighth 0.25 x 1.5 = 0.375 s. At 60 a sixteenth triplet is 0.25 x 2 / 3 = 1/6 s. With
    // sync 0 the milliseconds count instead, and both routes are capped at 2.5 s.
    const DelayTimeCase cases[] = {
        { 9, 375, 120, 0.5 },                                                 // "1/4" at 120
        { 12, 375, 120, 2.0 },                                                // "1 bar"
        { 7, 375, 120, 0.375 },                                               // "1/8 D", the default
        { 2, 375, 60, 1.0 / 6 },                                              // "1/16 T" at 60
        { 0, 2000, 120, 2.0 },   { 0, 1, 120, 0.001 }, { 0, 4000, 120, 2.5 }, // limited
        { 12, 375, 30, 2.5 },                                                 // "1 bar" at 30 would be 8 s
        { 13, 250, 120, 0.25 }, // not an entry: the time in milliseconds
    };
    for (const auto& c : cases)
    {
        auto p = defaultPreset();
        p[param::delaySync] = c.sync;
        p[param::delayTime] = c.timeMs;
        EXPECT_NEAR (EffectSettings::fromPreset (p, c.tempo).delayTime, c.seconds, 1e-6)
            << c.sync << " " << c.timeMs;
    }
}

/** Index of the first sample after `from` whose magnitude exceeds `threshold`; -1 if none. */
int firstAbove (const std::vector<float>& v, int from, float threshold)
{
    for (int i = from; i < (int) v.size(); ++i)
        if (std::abs (v[(size_t) i]) > threshold)
            return i;
    return -1;
}

// Without feedback there is a single echo, so the first loud sample after the impulse marks the
// delay time and not a later repeat.
EffectSettings delayOnly (double seconds, bool pingPong)
{
    auto s = allOff();
    s.delayOn = true;
    s.delayTime = (float) seconds;
    s.delayPingPong = pingPong;
    s.delayFeedback = 0.0f;
    s.delayMix = 1.0f;
    s.delayTone = 20000.0f;
    return s;
}

TEST (SynthEffects, DelayPlacesTheEchoAtItsTime)
{
    struct Case
    {
        float rate;
        double seconds;
        int echoAt;
    };
    for (const auto& c :
         { Case{ 48000.0f, 0.001, 48 }, Case{ 48000.0f, 0.5, 24000 }, Case{ 8000.0f, 2.0, 16000 } })
        for (bool pingPong : { false, true })
        {
            Effects fx;
            fx.prepare (c.rate);
            // The 200 extra samples leave room for the echo, which arrives at seconds x rate:
            // 0.001 x 48000 = 48, for example.
            std::vector<float> left ((size_t) c.echoAt + 200), right (left.size());
            // Both channels get the impulse, so the left one must echo after a single delay time
            // with ping-pong on as well as off.
            left[0] = right[0] = 0.5f;
            fx.process (left.data(), right.data(), (int) left.size(), delayOnly (c.seconds, pingPong));
            // The search starts at 1 because index 0 holds the impulse itself.
            EXPECT_EQ (firstAbove (left, 1, 1e-4f), c.echoAt) << c.seconds << " ping-pong " << pingPong;
            EXPECT_NEAR (fx.delayInUse(), c.seconds * c.rate, 1e-3 * c.echoAt);
        }
}

TEST (SynthEffects, SyncedQuarterAtTempo120EchoesHalfASecondLater)
{
    auto p = defaultPreset();
    p[param::delayOn] = 1;
    p[param::delaySync] = 9; // "1/4"
    // With ping-pong off the echo stays on the left, the only channel that is given an impulse and
    // the one searched.
    p[param::delayPingPong] = 0;
    auto s = EffectSettings::fromPreset (p, 120.0);

    Effects fx;
    fx.prepare (16000.0f);
    std::vector<float> left (9000), right (9000);
    left[0] = 1.0f;
    fx.process (left.data(), right.data(), 9000, s);
    // Half a second at 16000 Hz is 8000 samples, inside the 9000 rendered.
    EXPECT_EQ (firstAbove (left, 1, 1e-3f), 8000);
}

TEST (SynthEffects, DelayTimeChangesGlide)
{
    Effects fx;
    fx.prepare (48000.0f);
    std::vector<float> left (3840), right (3840);
    // The first block after prepare takes its delay time at once, without a glide. That gives the
    // exact starting point of 48 samples that the next step needs.
    fx.process (left.data(), right.data(), 16, delayOnly (0.001, false));
    EXPECT_FLOAT_EQ (fx.delayInUse(), 48.0f);

    // 80 ms later the delay has moved 1 - 1/e of the way towards 10 ms.
    fx.process (left.data(), right.data(), 3840, delayOnly (0.010, false));
    // The target is 0.010 x 48000 = 480 samples and the distance 432. After 3840 samples, which is
    // one time constant, a share of 1/e remains: 480 - 432 x 0.368 = about 321.
    const double expected = 480.0 + (48.0 - 480.0) * std::exp (-1.0);
    EXPECT_NEAR (fx.delayInUse(), expected, 1.0);
}

TEST (SynthEffects, FullFeedbackStaysBounded)
{
    for (bool pingPong : { true, false })
    {
        Effects fx;
        fx.prepare (8000.0f);
        auto s = delayOnly (0.01, pingPong);
        // A purely linear loop with this gain could build up to 1 / (1 - 0.95) = 20 times its
        // input, far above the limit checked below.
        s.delayFeedback = 0.95f;
        s.delayTone = 6000.0f;
        float peak = 0.0f;
        for (int block = 0; block < 80; ++block) // 5 s of full-scale noise
        {
            // The seeds run from 1 to 80 on the left and from 99 to 178 on the right, so no block
            // repeats another's noise.
            auto left = noise (500, 1.0f, 1u + (uint32_t) block),
                 right = noise (500, 1.0f, 99u + (uint32_t) block);
            fx.process (left.data(), right.data(), 500, s);
            for (size_t i = 0; i < left.size(); ++i)
                peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        }
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_LE (peak, 2.0f) << "ping-pong " << pingPong; // |in| + |wet| with the wet held under 1 by tanh
    }
}

// Sum of squares over the half-open range from `from` to `to`, not divided by the length. `to`
// must not exceed the size of the vector. Adding in double keeps very quiet tails measurable.
double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += (double) v[i] * v[i];
    return e;
}

TEST (SynthEffects, ReverbTailDecaysAndStaysFinite)
{
    struct Case
    {
        float size, decay, damping;
    };
    // By the formula below, these decays give about 0.3, 0.69 and 0.46 s for 60 dB. Even the
    // slowest loses some 150 dB over the 1.8 s between the first and last window, while the final
    // check asks for 40 dB, an energy ratio of 1e-4.
    for (const auto& c : { Case{ 0.6f, 0.0f, 0.4f }, Case{ 1.0f, 0.2f, 0.0f }, Case{ 0.0f, 0.1f, 1.0f } })
    {
        Effects fx;
        const float rate = 16000.0f;
        fx.prepare (rate);
        auto s = allOff();
        s.reverbOn = true;
        s.reverbSize = c.size;
        s.reverbDecay = c.decay;
        s.reverbDamping = c.damping;
        s.reverbMix = 1.0f;

        const int length = 32000; // 2 s
        std::vector<float> left ((size_t) length), right ((size_t) length);
        left[0] = right[0] = 1.0f;
        fx.process (left.data(), right.data(), length, s);

        const size_t window = 1600; // 100 ms
        std::vector<double> windows;
        // Starts at 1 to leave out the first 100 ms, where the impulse and the build-up of the
        // reverb would upset the comparison. Of the 20 windows in 2 s, 19 remain, and each must
        // hold less energy than the one before.
        for (size_t w = 1; w * window + window <= (size_t) length; ++w)
            windows.push_back (energy (left, w * window, w * window + window)
                               + energy (right, w * window, w * window + window));
        ASSERT_GT (windows.front(), 1e-6) << "the reverb answers";
        for (size_t w = 1; w < windows.size(); ++w)
            EXPECT_LT (windows[w], windows[w - 1]) << "window " << w << " size " << c.size;
        // 60 dB of decay in T = 0.3 x 66^decay seconds, so 1.9 s is well past it.
        EXPECT_LT (windows.back(), 1e-4 * windows.front());
    }
}

TEST (SynthEffects, LargestReverbUnderLoudNoiseStaysBounded)
{
    Effects fx;
    fx.prepare (8000.0f);
    auto s = allOff();
    s.reverbOn = true;
    s.reverbSize = 1.0f;
    // Full decay means 0.3 x 66 = 19.8 s for 60 dB, much longer than the 5 s of noise fed in, so
    // energy from all 40 blocks piles up in the reverb.
    s.reverbDecay = 1.0f;
    s.reverbDamping = 0.0f;
    s.reverbMix = 1.0f;
    double lastEnergy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        auto left = noise (1000, 1.0f, 3u + (uint32_t) block),
             right = noise (1000, 1.0f, 5u + (uint32_t) block);
        fx.process (left.data(), right.data(), 1000, s);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
        // Mean square of the left channel in this block. Uniform noise at full scale has about
        // 0.33, so the limit of 50 permits some 150 times the input's power but not runaway
        // growth.
        lastEnergy = energy (left, 0, 1000) / 1000.0;
    }
    // The loop gains are below one: the level settles instead of growing.
    EXPECT_LT (lastEnergy, 50.0);
}

TEST (SynthEffects, ChorusTapsStayBetweenSevenAndNineteenMilliseconds)
{
    Effects fx;
    fx.prepare (48000.0f);
    auto s = allOff();
    s.chorusOn = true;
    // Full depth gives the taps their widest swing, the case in which they could leave the
    // permitted range.
    s.chorusDepth = 1.0f;
    s.chorusMix = 1.0f;
    s.chorusRate = 5.0f;
    std::vector<float> left (1200), right (1200);
    left[0] = right[0] = 1.0f;
    fx.process (left.data(), right.data(), 1200, s);
    // At 48 kHz, 7 ms is 336 samples and 19 ms is 912; the checks allow one more on either side
    // for interpolation between samples. If no tap sounded, the result of -1 would fail the lower
    // limit.
    const int first = firstAbove (left, 1, 1e-6f);
    EXPECT_GE (first, (int) (0.007 * 48000) - 1);
    EXPECT_LE (first, (int) (0.019 * 48000) + 1);
    EXPECT_LT (energy (left, (size_t) (0.02 * 48000), 1200), 1e-12) << "nothing after the longest tap";
}

TEST (SynthEffects, DistortionIsBoundedAndBlocksDc)
{
    for (int type = 0; type < 4; ++type)
    {
        Effects fx;
        fx.prepare (48000.0f);
        auto s = allOff();
        s.distortionOn = true;
        s.distortionType = type;
        s.distortionDrive = 1.0f;
        // Fully wet, since a dry share of the constant input would remain in the output and hide
        // whether the offset is blocked.
        s.distortionMix = 1.0f;

        // A constant input: the shaper's output is blocked within a few tens of milliseconds.
        std::vector<float> left (48000, 0.5f), right (48000, -0.5f);
        fx.process (left.data(), right.data(), 48000, s);
        EXPECT_LT (std::abs (left.back()), 1e-3f) << type;
        EXPECT_LT (std::abs (right.back()), 1e-3f) << type;

        // Noise up to 4.0 goes through the same object, so its filters start from the state left
        // by the constant input. A limit of 2.5 below the input's peak shows that the shaper
        // really holds the level down.
        auto loudL = noise (4800, 4.0f), loudR = noise (4800, 4.0f, 11u);
        fx.process (loudL.data(), loudR.data(), 4800, s);
        for (size_t i = 0; i < loudL.size(); ++i)
            ASSERT_LT (std::max (std::abs (loudL[i]), std::abs (loudR[i])), 2.5f) << type;
    }
}

TEST (SynthEffects, ClearSilencesEveryTail)
{
    Effects fx;
    fx.prepare (16000.0f);
    // Adding the delay to this preset leaves more than one kind of stored sound for the clear to
    // remove.
    auto s = EffectSettings::fromPreset (makePreset (4), 120.0); // chorus and a long reverb
    s.delayOn = true;
    auto left = noise (4000, 0.8f), right = noise (4000, 0.8f, 3u);
    fx.process (left.data(), right.data(), 4000, s);

    fx.clear();
    // -1 means that no delay time is in use.
    EXPECT_EQ (fx.delayInUse(), -1.0f);
    std::vector<float> silentL (4000), silentR (4000);
    fx.process (silentL.data(), silentR.data(), 4000, s);
    // Squares cannot cancel out, so a sum of exactly 0 proves that each output sample is zero. A
    // single value left in a delay line or filter would show up here.
    EXPECT_EQ (energy (silentL, 0, 4000) + energy (silentR, 0, 4000), 0.0);
}
} // namespace
