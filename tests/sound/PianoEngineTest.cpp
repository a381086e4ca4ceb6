/*
 * Drives the piano engine with raw MIDI bytes and checks what it renders and the state of its
 * voices. The first tests use model 0, a modal one: key range, pedals, fast silencing and recovery
 * from a bad number. The later ones use model 4, which plays samples from a bank. There the engine
 * asks for the bank while rendering, the loader prepares it when the test calls runOnce, and the
 * next render attaches it, so the order of these calls decides whether a note sounds.
 */
#include "sound/PianoEngine.h"
#include "sound/sampled/BankLoader.h"

#include "PianoSignal.h"
#include "sound/sampled/SampleBankFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace mv;

namespace
{
constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
    // Reads the right channel by the left one's length, so both must be equally long. A NaN
    // compares false with the running peak and goes unseen here, which is why the tests check
    // finiteness separately.
    double peak() const
    {
        double p = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            p = std::max ({ p, (double) std::abs (left[i]), (double) std::abs (right[i]) });
        return p;
    }
};

// Renders the next stretch of sound into fresh buffers. The engine keeps its state, so a further
// call carries on where this one stopped.
Stereo render (PianoEngine& engine, int samples)
{
    Stereo out{ std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) };
    engine.render (out.left.data(), out.right.data(), samples);
    return out;
}

std::unique_ptr<PianoEngine> makeEngine (int model = 0)
{
    auto engine = std::make_unique<PianoEngine>();
    engine->prepare (rate);
    engine->setModel (model);
    return engine;
}

// The parameter pairs a MIDI key with whether it should sound; the cases sit on both sides of each
// end of the range.
class PianoEngineRange : public ::testing::TestWithParam<std::pair<int, bool>>
{
};

TEST_P (PianoEngineRange, OnlyKeys21To108Sound)
{
    const auto [note, sounds] = GetParam();
    auto engine = makeEngine();
    engine->handleMessage (0x90, (uint8_t) note, 100);
    const auto out = render (*engine, 2048);
    EXPECT_EQ (out.peak() > 1e-4, sounds) << note;
    EXPECT_TRUE (test::allFinite (out.left) && test::allFinite (out.right));
}

INSTANTIATE_TEST_SUITE_P (Cases, PianoEngineRange,
                          ::testing::Values (std::pair (20, false), std::pair (21, true),
                                             std::pair (108, true), std::pair (109, false)));

TEST (PianoEngine, PedalsAndControllers)
{
    auto engine = makeEngine();
    // The pedal switches between 63 and 64: the first value leaves it up, the second puts it down.
    engine->handleMessage (0xb0, 64, 63);
    EXPECT_FALSE (engine->sustainDown());
    engine->handleMessage (0xb0, 64, 64);
    EXPECT_TRUE (engine->sustainDown());

    // Sostenuto pressed twice holds only the keys down at the first press.
    engine->handleMessage (0x90, 60, 100);
    engine->handleMessage (0xb0, 66, 127);
    engine->handleMessage (0x90, 64, 100);
    engine->handleMessage (0xb0, 66, 127);
    // Voice 0 plays key 60, down at the first press, and voice 1 plays key 64, which came after
    // it. A second press that marked keys again would set both.
    EXPECT_TRUE (engine->modal().voice (0).sostenutoHeld);
    EXPECT_FALSE (engine->modal().voice (1).sostenutoHeld);

    engine->handleMessage (0xb0, 67, 100);
    EXPECT_TRUE (engine->softDown());
    engine->handleMessage (0xb0, 121, 0); // reset: pedals up, marks cleared
    EXPECT_FALSE (engine->sustainDown() || engine->sostenutoDown() || engine->softDown());
    EXPECT_FALSE (engine->modal().voice (0).sostenutoHeld);

    // No note-off was sent for 60 or 64, so their dampers can be down only because of this
    // controller.
    engine->handleMessage (0xb0, 123, 0); // all notes off: keys up, dampers down
    EXPECT_TRUE (engine->modal().voice (0).damperDown);
    EXPECT_TRUE (engine->modal().voice (1).damperDown);
}

TEST (PianoEngine, AllSoundOffSilencesWithinFiveMilliseconds)
{
    auto engine = makeEngine();
    for (int note : { 36, 60, 84 })
        engine->handleMessage (0x90, (uint8_t) note, 127);
    render (*engine, 256);
    engine->handleMessage (0xb0, 120, 0);
    render (*engine, 256); // 240 samples of fade at 48 kHz
    EXPECT_EQ (engine->modal().activeVoices(), 0);
}

TEST (PianoEngine, NonFiniteValueDoesNotStick)
{
    auto engine = makeEngine();
    engine->handleMessage (0x90, 60, 100);
    render (*engine, 512);
    // The bad value goes into a voice's running state, not its input: a recursive oscillator would
    // otherwise carry a NaN from sample to sample without end.
    engine->modal().voice (0).re[0] = std::numeric_limits<float>::quiet_NaN();
    const auto out = render (*engine, 4096);
    EXPECT_TRUE (test::allFinite (out.left) && test::allFinite (out.right));
    EXPECT_GT (test::rms (out.left, 2048, 4096), 1e-4); // the note goes on after the bad block
}

TEST (PianoEngine, DcBlockerCornerAt15Hz)
{
    PianoDcBlocker blocker;
    blocker.prepare (rate);
    double out = 0.0;
    // 48000 / (2 x pi x 15) is about 509.3, so tau is 509. The loop makes 510 calls, because the
    // first one is the step itself at time 0; 509 samples later the output should have decayed to
    // 1/e, about 0.368.
    const int tau = (int) std::lround (rate / (2.0 * M_PI * 15.0)); // one time constant
    for (int i = 0; i <= tau; ++i)
        out = blocker.process (1.0);
    EXPECT_NEAR (out, std::exp (-1.0), 0.01);
}

/** A piano engine taking model 4 from a bank loader driven by hand (no worker thread). */
struct SampledFixture
{
    // Members are destroyed in reverse order, so the folder declared first outlives the loader and
    // the engine that use its files.
    test::TemporaryFolder temporary;
    std::unique_ptr<BankLoader> loader;
    std::unique_ptr<PianoEngine> engine = makeEngine (4);

    SampledFixture()
    {
        // The three regions cover the sounds a key can cause: the note itself, its release, and
        // the pedal coming up. The sustain test counts the voices of the last two.
        test::writeBank (
            temporary.path() / "salamander",
            "ktr-piano-instrument\nsample 0 0 24000 48000\n"
            "region key=21,108 env=0,0,0,100,0.2\nregion key=21,108 trig=release\nregion trig=pedalup\n",
            &constant);
        loader = std::make_unique<BankLoader> (std::vector<std::filesystem::path>{ temporary.path() }, false);
        engine->setBankLoader (loader.get());
    }
    ~SampledFixture() { engine.reset(); } // the player lets go of the bank before the loader frees it

    int voices (uint8_t trigger) const
    {
        int count = 0;
        for (int i = 0; i < SampledPiano::totalVoices; ++i)
            count +=
                engine->sampled().voice (i).active && engine->sampled().voice (i).trigger == trigger ? 1 : 0;
        return count;
    }

    // Though declared last, it is initialised before the constructor body runs, so passing its
    // address to writeBank there is valid.
    const std::string constant = test::constantFrames (24000, 1000);
};

TEST (PianoEngine, SampledNotesWaitForTheBank)
{
    SampledFixture f;
    f.engine->handleMessage (0x90, 60, 100);
    EXPECT_EQ (render (*f.engine, 256).peak(), 0.0); // still loading
    EXPECT_EQ (f.loader->requestedModel.load(), 4);  // asked for by the audio side

    // Loads on the calling thread, so the bank is ready when this returns and no waiting is
    // needed.
    f.loader->runOnce();
    EXPECT_EQ (render (*f.engine, 64).peak(), 0.0); // handed over, the old note is not replayed
    EXPECT_EQ (f.engine->sampled().attachedModel(), 4);
    EXPECT_EQ (f.loader->attachedBank.load(), f.loader->currentBank.load());

    f.engine->handleMessage (0x90, 60, 100);
    const auto out = render (*f.engine, 512);
    EXPECT_GT (out.peak(), 0.01);
    EXPECT_TRUE (test::allFinite (out.left));

    // Back to a modal model: the bank is let go once its voices have faded.
    f.engine->setModel (0);
    // 48000 / 20 is 2400 samples, or 50 ms, which must be enough for the sampled voices to fade.
    render (*f.engine, 48000 / 20);
    EXPECT_EQ (f.engine->sampled().bank(), nullptr);
    EXPECT_EQ (f.loader->attachedBank.load(), nullptr);
}

TEST (PianoEngine, SustainHoldsSampledNotesUntilReleased)
{
    SampledFixture f;
    f.loader->request (4);
    f.loader->runOnce();
    // The loader has the bank already, but the engine attaches it only in a render; without this
    // block the notes below would find no samples.
    render (*f.engine, 64);
    ASSERT_NE (f.engine->sampled().bank(), nullptr);

    f.engine->handleMessage (0xb0, 64, 127);
    f.engine->handleMessage (0x90, 60, 100);
    f.engine->handleMessage (0x80, 60, 0);
    EXPECT_EQ (f.voices (SampleBank::releaseTrigger), 0);
    // Nothing is rendered between these messages, so the stage changes checked here happen as each
    // message is handled.
    EXPECT_EQ (f.engine->sampled().voice (0).stage, SampledVoice::decayStage);

    f.engine->handleMessage (0xb0, 64, 0); // the key is up: released, with its release and pedal-up samples
    EXPECT_EQ (f.engine->sampled().voice (0).stage, SampledVoice::releaseStage);
    EXPECT_EQ (f.voices (SampleBank::releaseTrigger), 1);
    EXPECT_EQ (f.voices (SampleBank::pedalUpTrigger), 1);

    // A key held through the pedal release keeps sounding.
    f.engine->handleMessage (0xb0, 64, 127);
    f.engine->handleMessage (0x90, 62, 100);
    f.engine->handleMessage (0xb0, 64, 0);
    // The voice is looked up by its note, since the released note and its extra samples already
    // occupy several voices.
    int held = -1;
    for (int i = 0; i < SampledPiano::totalVoices; ++i)
        if (f.engine->sampled().voice (i).active && f.engine->sampled().voice (i).note == 62)
            held = i;
    ASSERT_GE (held, 0);
    EXPECT_NE (f.engine->sampled().voice (held).stage, SampledVoice::releaseStage);
}
} // namespace
