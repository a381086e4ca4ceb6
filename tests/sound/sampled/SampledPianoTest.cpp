/*
 * Checks the sampled piano player by striking keys on small banks built from text and inspecting
 * its voices, its rendered audio and the slots it publishes in the bank. A test describes samples
 * and regions, and the fixture writes them to a temporary folder, prepares the player and attaches
 * the bank before any note is played. Time passes only while rendering, so strikes made without a
 * render between them pile up in successive voices, and several tests address voices by number on
 * that basis. Expected values come from constant or sine recordings, whose level and pitch are
 * known exactly.
 */
#include "sound/sampled/SampledPiano.h"

#include "SampleBankFixture.h"
#include "sound/PianoSignal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mv;

namespace
{
constexpr double rate = 48000.0;
const std::string tag = "ktr-piano-instrument\n";
const SampledSoundParameters defaults;

/** A player with a bank written from the text, over 0.5 s of constant frames at 48 kHz. */
struct Fixture
{
    test::TemporaryFolder temporary;
    std::unique_ptr<SampleBank> bank;
    std::unique_ptr<SampledPiano> player = std::make_unique<SampledPiano>();

    explicit Fixture (const std::string& regions, const std::string& samples = "sample 0 0 24000 48000\n",
                      const std::string& bytes = test::constantFrames (24000, 1000))
    {
        bank = test::makeBank (temporary.path() / "bank", tag + samples + regions, bytes);
        player->prepare (rate);
        player->attach (bank.get());
    }

    // Advances the player in blocks of 64, with a shorter last one when needed: 12000 samples are
    // 187 full blocks and one of 32. The right channel is rendered but dropped. Voices keep their
    // state between calls, so two calls continue one stream.
    std::vector<float> render (int samples)
    {
        std::vector<float> left ((size_t) samples, 0.0f), right ((size_t) samples, 0.0f);
        for (int pos = 0; pos < samples; pos += 64)
            player->render (left.data() + pos, right.data() + pos, std::min (64, samples - pos));
        return left;
    }

    // A voice that is fading out still counts here, because it stays active until its fade ends.
    int countVoices (uint8_t trigger) const
    {
        int count = 0;
        for (int i = 0; i < SampledPiano::totalVoices; ++i)
            count += player->voice (i).active && player->voice (i).trigger == trigger ? 1 : 0;
        return count;
    }
};

TEST (SampledPiano, LevelAndRepeatedStrike)
{
    Fixture f ("region key=60\nregion key=60 trig=release\n");
    f.player->noteOn (60, 100, defaults);
    // Velocity 100 is the bank's reference: every bank's reference note sounds at 0.06.
    const auto first = f.render (64);
    EXPECT_NEAR (first[10], 0.06f, 1e-6f);

    f.player->noteOn (60, 100, defaults);
    EXPECT_TRUE (f.player->voice (0).fading);
    EXPECT_FLOAT_EQ (f.player->voice (0).fadeStep, 1.0f / 12000.0f); // 250 ms
    EXPECT_FALSE (f.player->voice (1).fading);
    // The fade needs 12000 samples. 11968 leaves 32 to go, so the old voice must still be active;
    // the next block of 64 carries it past the end.
    f.render (11968);
    EXPECT_TRUE (f.player->voice (0).active);
    f.render (64);
    EXPECT_FALSE (f.player->voice (0).active);

    // The release sample plays once, at the key's release.
    EXPECT_EQ (f.countVoices (SampleBank::releaseTrigger), 0);
    f.player->noteOff (60);
    EXPECT_EQ (f.countVoices (SampleBank::releaseTrigger), 1);
    // The key is already up, so a second release must not start the release sample again.
    f.player->noteOff (60);
    EXPECT_EQ (f.countVoices (SampleBank::releaseTrigger), 1);
}

TEST (SampledPiano, ReleaseSamplesSoftenWithHoldTime)
{
    // Holds a key for the given number of samples, releases it and returns the left gain of the
    // release voice. The recording lasts 3 s, so the key's own sample has not run out after the
    // longest hold of 2 s. A result of 0 means that no release voice was started.
    auto releaseGain = [] (int heldSamples)
    {
        Fixture f ("region key=60\nregion key=60 trig=release rt=3\n", "sample 0 0 144000 48000\n",
                   test::constantFrames (144000, 1000));
        f.player->noteOn (60, 100, defaults);
        f.render (heldSamples);
        f.player->noteOff (60);
        for (int i = 0; i < SampledPiano::totalVoices; ++i)
            if (f.player->voice (i).active && f.player->voice (i).trigger == SampleBank::releaseTrigger)
                return (double) f.player->voice (i).leftGain;
        return 0.0;
    };
    const double quick = releaseGain (0);
    const double held = releaseGain (96000); // 2 s at 3 dB per second
    ASSERT_GT (quick, 0.0);
    // Two seconds at rt=3 make 6 dB, so the held gain is about 0.501 of the quick one.
    EXPECT_NEAR (20.0 * std::log10 (held / quick), -6.0, 0.01);
}

TEST (SampledPiano, RoundRobinSoundsAtItsPosition)
{
    // The region sounds on the second strike of each group of three. Nothing is rendered between
    // strikes, so no voice can end and a higher voice count always means that this strike sounded.
    Fixture f ("region key=60 seq=3,2\n");
    std::vector<int> sounding;
    for (int strike = 1; strike <= 9; ++strike)
    {
        const int before = f.player->activeVoices();
        f.player->noteOn (60, 100, defaults);
        if (f.player->activeVoices() > before)
            sounding.push_back (strike);
    }
    EXPECT_EQ (sounding, (std::vector<int>{ 2, 5, 8 }));
}

TEST (SampledPiano, RandomRangesFollowTheDraws)
{
    Fixture f ("region key=60 rand=0,0.5\nregion key=60 s=1 rand=0.5,1\n",
               "sample 0 0 24000 48000\nsample 1 0 24000 48000\n");
    // Repeats the player's own random sequence, so seed, multiplier and increment have to match
    // those in the player, with one draw per strike. Changing either side alone makes the expected
    // samples wrong.
    uint32_t state = 0x2545f491u;
    for (int strike = 0; strike < 12; ++strike)
    {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, and dividing by 2 to the 24th gives a value from 0 up
        // to but not including 1. A draw of exactly 0.5 belongs to the second region.
        const double t = (state >> 8) / 16777216.0;
        f.player->noteOn (60, 100, defaults);
        ASSERT_TRUE (f.player->voice (strike).active);
        EXPECT_EQ (f.player->voice (strike).sample, t < 0.5 ? 0 : 1) << strike;
    }
}

struct LayerCase
{
    int velocity;
    double hardness;
    int expectedSample;
};

TEST (SampledPiano, VelocityLayersShiftWithHardness)
{
    // Hardness 0.5 leaves these velocities in their written layers. At 1.0, velocity 100 has to
    // rise by at least 20 to reach the layer starting at 120; at 0.0, velocity 127 has to fall by
    // at least 8 to leave it.
    const LayerCase cases[] = {
        { 127, 0.5, 1 }, { 100, 0.5, 0 }, { 100, 1.0, 1 }, { 127, 0.0, 0 }, { 110, 0.0, 0 }
    };
    for (const auto& c : cases)
    {
        Fixture f ("region key=60 vel=1,119\nregion key=60 s=1 vel=120,127\n",
                   "sample 0 0 24000 48000\nsample 1 0 24000 48000\n");
        SampledSoundParameters p;
        p.hardness = c.hardness;
        f.player->noteOn (60, c.velocity, p);
        // The two layers meet at 119 and 120 without overlap, so a shifted velocity must select
        // one region, neither both nor none.
        ASSERT_EQ (f.player->activeVoices(), 1) << c.velocity;
        EXPECT_EQ (f.player->voice (0).sample, c.expectedSample) << c.velocity << " " << c.hardness;
    }
}

TEST (SampledPiano, ShortSampleFinishesAtOnce)
{
    // Sample 1 has just two frames, so its voice starts but ends inside the first block. The
    // output must be exactly silent and the bank's slot must go back to -1, its value when no
    // sample is being read.
    Fixture f ("region key=60 s=1\n", "sample 0 0 24000 48000\nsample 1 0 2 48000\n");
    f.player->noteOn (60, 100, defaults);
    EXPECT_EQ (f.player->activeVoices(), 1);
    const auto out = f.render (64);
    EXPECT_EQ (f.player->activeVoices(), 0);
    EXPECT_EQ (test::rms (out, 0, 64), 0.0);
    EXPECT_EQ (f.bank->voiceSlots[0].sampleIndex.load(), -1);
}

TEST (SampledPiano, PitchFollowsKeyAndSampleRate)
{
    // A 441 Hz sine recorded at 44100 Hz, played an octave above its key at 48 kHz.
    const auto sine =
        test::framesBytes (44100,
                           [] (size_t i)
                           {
                               const auto v = (int16_t) std::lround (
                                   8000.0 * std::sin (2.0 * M_PI * 441.0 * (double) i / 44100.0));
                               return std::pair (v, v);
                           });
    Fixture f ("region key=0,127 kc=60\n", "sample 0 0 44100 44100\n", sine);
    f.player->noteOn (72, 100, defaults);
    // At double speed, and with the rate ratio 44100 / 48000, these 12000 output samples consume
    // 22050 source frames, half the recording, so the sine does not end during the measurement.
    const auto out = f.render (12000);
    ASSERT_TRUE (test::allFinite (out));
    // One cent at 882 Hz is about 0.5 Hz, so a missing rate conversion, which would shift the
    // pitch by well over a semitone, cannot pass.
    EXPECT_NEAR (test::cents (test::peakFrequency (out, rate, 860.0, 900.0), 882.0), 0.0, 1.0);
    // The voice publishes what it reads for the prefetch thread.
    EXPECT_EQ (f.bank->voiceSlots[0].sampleIndex.load(), 0);
    EXPECT_NEAR ((double) f.bank->voiceSlots[0].position.load(), 12000 * 2 * 44100.0 / 48000.0, 2.0);
}

struct StealCase
{
    const char* name;
    int releasedNote; // -1: none
    int expectedVictim;
};

TEST (SampledPiano, HundredAndTwentyNinthVoiceSteals)
{
    const StealCase cases[] = { { "a voice in release first", 5, 5 }, { "else the oldest", -1, 0 } };
    for (const auto& c : cases)
    {
        Fixture f ("region key=0,127 env=0,0,0,100,1\n");
        // One strike per key fills voices 0 to 127 in order, so voice n plays note n and voice 0
        // is the oldest.
        for (int note = 0; note < 128; ++note)
            f.player->noteOn (note, 100, defaults);
        if (c.releasedNote >= 0)
            f.player->noteOff (c.releasedNote);
        // Has to be read before the next strike, which overwrites the victim's voice with the new
        // note.
        const int victimNote = f.player->voice (c.expectedVictim).note;

        // Key 64 is already sounding in voice 64, yet that voice is not the expected victim: a
        // voice in release, or else the oldest, is taken first. The victim's sound moves to voice
        // 128 to fade out there, which avoids an abrupt cut.
        f.player->noteOn (64, 100, defaults); // the 129th voice
        EXPECT_EQ (f.player->voice (c.expectedVictim).note, 64) << c.name;
        // A reference, so the checks after rendering see the voice's current state. The fade takes
        // 384 samples: it is still running after 320 and over after 448.
        const auto& copy = f.player->voice (128);
        ASSERT_TRUE (copy.active) << c.name;
        EXPECT_EQ (copy.note, victimNote) << c.name;
        EXPECT_FLOAT_EQ (copy.fadeStep, 1.0f / 384.0f) << c.name; // 8 ms
        f.render (320);
        EXPECT_TRUE (copy.active) << c.name;
        f.render (128);
        EXPECT_FALSE (copy.active) << c.name;
    }
}

TEST (SampledPiano, SoftNotesOfALoudBankSound)
{
    // A loud recording gets a small level gain; a soft note still starts, an inaudible one does not.
    Fixture f ("region key=60\nregion key=61 gain=-200\n", "sample 0 0 24000 48000\n",
               test::constantFrames (24000, 30000));
    f.player->noteOn (60, 20, defaults);
    EXPECT_EQ (f.player->activeVoices(), 1);
    // Full velocity leaves the region's gain of -200 dB, a factor of 1e-10, as the reason for
    // silence. The count stays at 1 because of the first note.
    f.player->noteOn (61, 127, defaults);
    EXPECT_EQ (f.player->activeVoices(), 1);
}

TEST (SampledPiano, AbsurdPitchStartsNothing)
{
    // The two regions reach an overflowing pitch by different routes: key 60 lies 60 keys from its
    // centre and multiplies that distance by 1e30, while key 61 has the huge offset directly.
    // Neither may take up a voice.
    Fixture f ("region key=60 kc=0 kt=1e30\nregion key=61 tune=1e30\n");
    f.player->noteOn (60, 100, defaults);
    f.player->noteOn (61, 100, defaults);
    EXPECT_EQ (f.player->activeVoices(), 0);
}
} // namespace
