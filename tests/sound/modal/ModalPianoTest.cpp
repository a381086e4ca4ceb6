/*
 * Checks a modal piano at two levels: single voices started and rendered by themselves, and a
 * whole engine driven through notes, pedals and fades. The voice tests measure pitch from rendered
 * sound, or read state straight after the start. The engine tests prepare with the rate, strike
 * notes, change keys or pedals, then update the dampers or render, and finally read voice state or
 * compare levels. They address voices by index, which works because a fresh engine fills them in
 * the order the notes arrive.
 */
#include "sound/modal/ModalPiano.h"

#include "sound/PianoSignal.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mv;

namespace
{
constexpr double rate = 48000.0;

ModalVoiceParameters modelParameters (int model)
{
    ModalVoiceParameters p;
    p.model = model;
    return p;
}

/** Renders one voice alone for the given number of samples (mono, before panning). */
std::vector<float> renderVoice (ModalVoice& voice, int samples)
{
    // Zeros stand for silence: if the voice goes inactive early, the loop ends and the rest of the
    // buffer stays at zero, so the length is the one asked for.
    std::vector<float> out ((size_t) samples, 0.0f);
    for (int pos = 0; pos < samples && voice.active; pos += ModalVoice::maxBlock)
    {
        // A voice takes at most maxBlock samples per call, so the last piece is cut to what
        // remains.
        const int n = std::min (ModalVoice::maxBlock, samples - pos);
        voice.render (out.data() + pos, n);
        if (voice.active)
            voice.prune();
    }
    return out;
}

struct PitchCase
{
    int model;
    int note;
    double expectedHz; // after stretch tuning at the default weight 0.7
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in failure
// messages.
void PrintTo (const PitchCase& c, std::ostream* os) { *os << "model " << c.model << " note " << c.note; }

class ModalPianoPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (ModalPianoPitch, FundamentalSitsOnTheTunedPitch)
{
    const auto& c = GetParam();
    auto voice = std::make_unique<ModalVoice>();
    voice->start (c.note, 0.7, modelParameters (c.model), rate, 1);
    ASSERT_TRUE (voice->active);
    const auto sound = renderVoice (*voice, 24000);
    ASSERT_TRUE (test::allFinite (sound));
    // The search covers only 1 percent, about 17 cents, to either side of the expected pitch, so a
    // louder partial elsewhere cannot be taken for the fundamental. A pitch outside that window
    // still fails the 1.5 cent check.
    const double measured = test::peakFrequency (sound, rate, c.expectedHz * 0.99, c.expectedHz * 1.01);
    EXPECT_NEAR (test::cents (measured, c.expectedHz), 0.0, 1.5) << measured << " Hz";
}

// The stretch in cents becomes a factor of 2^(cents / 1200): A6 is expected near 1767.85 Hz
// instead of 1760, A2 near 109.89 Hz instead of 110.
INSTANTIATE_TEST_SUITE_P (Cases, ModalPianoPitch,
                          ::testing::Values (PitchCase{ 0, 69, 440.0 }, // A4: no stretch
                                             PitchCase{ 1, 57, 220.0 },
                                             // A6: stretch 11 cents x 0.7
                                             PitchCase{ 0, 93, 1760.0 * std::pow (2.0, 7.7 / 1200.0) },
                                             // A2: stretch -2.5 x 0.7 cents
                                             PitchCase{ 0, 45, 110.0 * std::pow (2.0, -1.75 / 1200.0) },
                                             PitchCase{ 2, 60, 261.6255653 })); // electric: no stretch

struct DamperCase
{
    int model;
    int note;
    bool damped; // decays faster once the key is up
};

void PrintTo (const DamperCase& c, std::ostream* os)
{
    *os << "model " << c.model << " note " << c.note << (c.damped ? " damped" : " undamped");
}

class ModalPianoDamper : public ::testing::TestWithParam<DamperCase>
{
};

// Two pianos get the same strike and only one gets the key up, so a difference between their
// sounds can come only from the damper.
TEST_P (ModalPianoDamper, KeyUpDecaysFasterOnlyWithADamper)
{
    const auto& c = GetParam();
    auto held = std::make_unique<ModalPiano>();
    auto released = std::make_unique<ModalPiano>();
    std::vector<float> heldSound, releasedSound;
    for (auto* piano : { held.get(), released.get() })
    {
        piano->prepare (rate);
        piano->noteOn (c.note, 0.8, modelParameters (c.model));
    }

    // Renders both pianos in step, 64 samples at a time, and keeps the sum of the first and third
    // buffers of each. The length should be a multiple of 64, as 9600 is, or the recordings run
    // past it.
    auto renderBoth = [&] (int samples)
    {
        for (int pos = 0; pos < samples; pos += 64)
        {
            float l1[64] = {}, r1[64] = {}, e1[64] = {}, f1[64] = {}, s1[64] = {};
            float l2[64] = {}, r2[64] = {}, e2[64] = {}, f2[64] = {}, s2[64] = {};
            held->render ({ l1, r1, e1, f1, s1 }, 64);
            released->render ({ l2, r2, e2, f2, s2 }, 64);
            for (int i = 0; i < 64; ++i)
            {
                heldSound.push_back (l1[i] + e1[i]);
                releasedSound.push_back (l2[i] + e2[i]);
            }
        }
    };

    renderBoth (9600);
    released->noteOff (c.note);
    // The key up alone does not land the damper; this call decides it from the key and pedal
    // state, so it has to follow noteOff.
    released->updateDampers (0.0, false);
    renderBoth (9600);

    // The key goes up at sample 9600. Measuring starts 4800 samples later, 0.1 s at this rate, to
    // leave the damper time to act, and runs to the end of the recording.
    const double heldLevel = test::rms (heldSound, 14400, 19200);
    const double releasedLevel = test::rms (releasedSound, 14400, 19200);
    // Without a held note that really sounds, two silent recordings would pass the undamped
    // comparison.
    ASSERT_GT (heldLevel, 1e-5);
    // A damped note must have lost more than 20 dB against the held one. An undamped note must
    // match it exactly, since both engines had the same input and the key up may change nothing.
    if (c.damped)
        EXPECT_LT (releasedLevel, 0.1 * heldLevel);
    else
        EXPECT_EQ (releasedLevel, heldLevel);
    EXPECT_TRUE (test::allFinite (releasedSound));
}

// The pairs 89/90 for model 0 and 88/89 for model 1 sit on either side of the last key with a
// damper. Model 2 is expected to damp even at note 100.
INSTANTIATE_TEST_SUITE_P (Cases, ModalPianoDamper,
                          ::testing::Values (DamperCase{ 0, 60, true }, DamperCase{ 0, 89, true },
                                             DamperCase{ 0, 90, false }, DamperCase{ 0, 108, false },
                                             DamperCase{ 1, 88, true }, DamperCase{ 1, 89, false },
                                             DamperCase{ 2, 60, true }, DamperCase{ 2, 100, true }));

TEST (ModalPiano, SustainPedalHoldsTheDampersAndTheirLandingThumps)
{
    auto piano = std::make_unique<ModalPiano>();
    piano->prepare (rate);
    piano->noteOn (60, 0.8, modelParameters (0));
    auto& v = piano->voice (0);

    piano->noteOff (60);
    piano->updateDampers (0.4, true);
    EXPECT_FALSE (v.damperDown);
    // With the damper up the working decays equal the free ones, and once it lands they equal the
    // damped ones. Only the first modeCount entries are in use.
    EXPECT_TRUE (std::equal (v.decay, v.decay + v.modeCount, v.freeDecay));

    // Cleared so that the amplitude read below can come only from the damper's landing.
    v.noiseAmplitude1 = 0.0f; // the hammer noise has long gone
    piano->updateDampers (0.4, false);
    EXPECT_TRUE (v.damperDown);
    EXPECT_TRUE (std::equal (v.decay, v.decay + v.modeCount, v.dampedDecay));
    EXPECT_NEAR (v.noiseAmplitude1, 0.0048 * v.loudness, 1e-7);
}

// Note 60 is down when the sostenuto is marked and note 64 comes later. After its key up, 60 stays
// undamped until the mark is cleared and the dampers are updated again.
TEST (ModalPiano, SostenutoHoldsOnlyTheKeysDownWhenPressed)
{
    auto piano = std::make_unique<ModalPiano>();
    piano->prepare (rate);
    piano->noteOn (60, 0.8, modelParameters (0));
    piano->markSostenuto();
    piano->noteOn (64, 0.8, modelParameters (0));
    piano->markSostenuto(); // a second press without release marks nothing new in the engine
    piano->noteOff (60);
    piano->updateDampers (0.0, false);
    EXPECT_FALSE (piano->voice (0).damperDown);
    piano->clearSostenuto();
    piano->updateDampers (0.0, false);
    EXPECT_TRUE (piano->voice (0).damperDown);
    EXPECT_FALSE (piano->voice (1).damperDown); // key still down
}

TEST (ModalPiano, RepeatedStrikeDampsTheFirstToAQuarterSecond)
{
    auto piano = std::make_unique<ModalPiano>();
    piano->prepare (rate);
    piano->noteOn (60, 0.8, modelParameters (0));
    piano->noteOn (60, 0.8, modelParameters (0));
    const auto& first = piano->voice (0);
    EXPECT_TRUE (first.releasing);
    // The per-sample factor for a fall of 60 dB in a quarter second: -6.907755 is ln (0.001),
    // spread over 12000 samples, which gives about 0.99942. Modes that already decay faster may
    // stay below it, hence the "at most" in the check.
    const float c = (float) std::exp (-6.907755 / 0.25 / rate);
    for (int i = 0; i < first.modeCount; ++i)
        ASSERT_LE (first.decay[i], c);
    EXPECT_FALSE (piano->voice (1).releasing);
    EXPECT_EQ (piano->voice (1).note, 60);
}

struct StealCase
{
    const char* name;
    std::vector<int> releasing; // voice indices set releasing before the 65th note
    std::vector<int> keyUp;     // voice indices whose key is up
    int expectedVictim;
};

void PrintTo (const StealCase& c, std::ostream* os) { *os << c.name; }

class ModalPianoSteal : public ::testing::TestWithParam<StealCase>
{
};

// Fills all 64 playing voices, then strikes one more. The new note must take the victim's place at
// once, while the old sound moves to a slot after the playing voices and fades there, so that the
// steal does not cut it off.
TEST_P (ModalPianoSteal, SixtyFifthNoteStealsIntoAFadeSlot)
{
    const auto& c = GetParam();
    auto piano = std::make_unique<ModalPiano>();
    piano->prepare (rate);
    for (int i = 0; i < 64; ++i)
        piano->noteOn (30 + i, 0.8, modelParameters (0)); // ages 1..64 in voice order
    // The flags are set directly, which leaves the ages from the strikes as they were.
    for (int i : c.releasing)
        piano->voice (i).releasing = true;
    for (int i : c.keyUp)
        piano->voice (i).keyDown = false;

    // Read before the next strike, which overwrites the victim's note.
    const int victimNote = piano->voice (c.expectedVictim).note;
    piano->noteOn (100, 0.8, modelParameters (0));
    EXPECT_EQ (piano->voice (c.expectedVictim).note, 100);
    EXPECT_TRUE (piano->voice (c.expectedVictim).active);

    const auto& fading = piano->voice (64);
    ASSERT_TRUE (fading.active);
    EXPECT_EQ (fading.note, victimNote);
    EXPECT_TRUE (fading.releasing);

    // 6 ms at 48 kHz: still sounding after 256 samples, silent by 320.
    float l[64], r[64], e[64], f[64], s[64];
    // The 6 ms fade is 288 samples long, so it ends within the fifth block: four blocks reach
    // sample 256 and five reach 320.
    for (int block = 0; block < 5; ++block)
    {
        EXPECT_EQ (fading.active, block < 5) << block;
        std::fill_n (l, 64, 0.0f);
        piano->render ({ l, r, e, f, s }, 64);
        if (block == 3)
        {
            EXPECT_TRUE (fading.active);
        }
    }
    EXPECT_FALSE (fading.active);
}

// The order of choice is a releasing voice, then one with its key up, then any voice, the oldest
// first within each group. In the last case voice 20 goes although voice 3 is older, because 3 is
// not releasing.
INSTANTIATE_TEST_SUITE_P (Cases, ModalPianoSteal,
                          ::testing::Values (StealCase{ "oldest when all are held", {}, {}, 0 },
                                             StealCase{ "oldest key up", {}, { 40, 7 }, 7 },
                                             StealCase{ "releasing before key up", { 50, 20 }, { 3 }, 20 }));

TEST (ModalPiano, FadeSlotsAreReusedInOrder)
{
    auto piano = std::make_unique<ModalPiano>();
    piano->prepare (rate);
    // The 73 notes run from 21 to 93 without a repeat, so no voice is set releasing by a second
    // strike and the steals go by age alone.
    for (int i = 0; i < 64 + 9; ++i)
        piano->noteOn (21 + i % 88, 0.8, modelParameters (1));
    // Eight steals filled slots 64..71; the ninth overwrote slot 64.
    for (int i = 64; i < 72; ++i)
        EXPECT_TRUE (piano->voice (i).active);
    // The ninth steal takes voice 8, struck as note 29, and its sound replaces that of note 21 in
    // the first fade slot.
    EXPECT_EQ (piano->voice (64).note, 21 + 8);
}

struct StartCase
{
    int note;
    double velocity;
    double sampleRate;
    bool sounds;
    int contactSamples;
};

class ModalPianoStart : public ::testing::TestWithParam<StartCase>
{
};

TEST_P (ModalPianoStart, ContactLengthAndAudibleRange)
{
    const auto& c = GetParam();
    auto voice = std::make_unique<ModalVoice>();
    voice->start (c.note, c.velocity, modelParameters (0), c.sampleRate, 1);
    // A note that cannot sound leaves the voice inactive, and its contact length is then not
    // checked.
    EXPECT_EQ (voice->active, c.sounds);
    if (c.sounds)
    {
        EXPECT_EQ (voice->contactLength, c.contactSamples);
        EXPECT_LE (voice->modeCount, ModalVoice::maxModes);
    }
}

// A harder strike shortens the contact: for note 60 from 144 samples, 3 ms, at velocity 0 to 28,
// about 0.58 ms, at velocity 1. Note 108 lies near 4186 Hz, above the limit of 3600 Hz at a rate
// of 8000.
INSTANTIATE_TEST_SUITE_P (Cases, ModalPianoStart,
                          ::testing::Values (StartCase{ 60, 1.0, 48000, true, 28 },
                                             StartCase{ 60, 0.0, 48000, true, 144 },
                                             StartCase{ 21, 0.5, 48000, true, 57 },
                                             // fundamental above 0.45 x sample rate: nothing to sound
                                             StartCase{ 108, 0.8, 8000, false, 0 }));

TEST (ModalPiano, AllSoundOffFadesWithinFiveMilliseconds)
{
    auto piano = std::make_unique<ModalPiano>();
    piano->prepare (rate);
    // Note 80 uses model 2 and the others model 0, so the fade is checked on a mix of models.
    for (int note : { 40, 60, 80 })
        piano->noteOn (note, 1.0, modelParameters (note == 80 ? 2 : 0));
    piano->fadeAll();
    float l[64], r[64], e[64], f[64], s[64];
    for (int block = 0; block < 4; ++block) // 256 samples > 240
        piano->render ({ l, r, e, f, s }, 64);
    EXPECT_EQ (piano->activeVoices(), 0);
}
} // namespace
