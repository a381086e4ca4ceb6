/*
 * Plays the complete Synth through notes, controllers and presets, then checks either the rendered
 * audio or the state of its voices. Tests usually go through makeSynth, send notes and call
 * render, since envelopes and glide move on only as samples are produced. Pitch and aliasing are
 * judged from a windowed spectrum of the output; envelopes, voice allocation, glide and unison are
 * read directly from the voices. Several expectations count in control ticks of 16 samples, so the
 * block lengths used here matter.
 */
#include "sound/synthesiser/WavetableSynth.h"
#include "sound/synthesiser/Presets.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using namespace vesk::sarnel;
namespace P = param;

constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

// Sets the rate and then the preset, before any note. Each case gets its own instance, so no
// voice, pedal or effect tail carries over from the one before.
std::unique_ptr<Synth> makeSynth (const Preset& preset, double sampleRate = rate)
{
    auto synth = std::make_unique<Synth>();
    synth->prepare (sampleRate);
    synth->setPreset (preset);
    return synth;
}

Stereo render (Synth& synth, int count)
{
    Stereo out{ std::vector<float> ((size_t) count), std::vector<float> ((size_t) count) };
    synth.render (out.left.data(), out.right.data(), count);
    return out;
}

/** One oscillator playing the "Basic" sine, nothing else: no filter, no effects, no random
    start phase, full sustain, unity master. */
Preset plainSine()
{
    // Table, position and unison stay at their defaults, so a change to one of those would alter
    // the sound under every test that builds on this preset.
    auto p = defaultPreset();
    p[P::osc (P::oscA, P::oscPhaseRandom)] = 0;
    p[P::osc (P::oscA, P::oscLevel)] = 1;
    p[P::filterOn] = 0;
    p[P::env1Sustain] = 1;
    p[P::masterVolume] = 0;
    return p;
}

// Covers the samples from `from` up to but not including `to`, clipped to the vector; an empty
// range gives 0. std::max passes over NaN, so tests that care about it check isfinite themselves.
double peakOf (const std::vector<float>& v, size_t from = 0, size_t to = std::numeric_limits<size_t>::max())
{
    double peak = 0.0;
    for (size_t i = from; i < std::min (to, v.size()); ++i)
        peak = std::max (peak, (double) std::abs (v[i]));
    return peak;
}

/** Energy per FFT bin (2^order points) of the signal from `offset`, Hann-windowed. */
std::vector<double> spectrum (const std::vector<float>& signal, size_t offset, int order)
{
    // The signal must hold at least offset + n samples. Callers render exactly that many, such as
    // 4800 + 32768 for order 15.
    const size_t n = (size_t) 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * n, 0.0f);
    // A note rarely fits a whole number of cycles into the block. The Hann window keeps the
    // resulting leakage close to each partial.
    for (size_t i = 0; i < n; ++i)
        data[i] = signal[offset + i] * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n));
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> energy (n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        energy[k] = (double) data[k] * data[k];
    return energy;
}

/** Frequency of the strongest bin, refined by a parabola through its neighbours. */
double dominantFrequency (const std::vector<float>& signal, size_t offset, int order, double sampleRate)
{
    const auto e = spectrum (signal, offset, order);
    // The search leaves out the first and last bins so that both neighbours of the peak exist.
    const size_t k = (size_t) (std::max_element (e.begin() + 1, e.end() - 1) - e.begin());
    const double a = std::log (e[k - 1]), b = std::log (e[k]), c = std::log (e[k + 1]);
    // Gives the offset of the parabola's top in bins. Equal neighbours give 0; logs of 0, 2 and 1
    // give 0.5 * -1 / -3, about 0.17 towards the stronger side.
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    // At order 15 a bin is about 1.46 Hz wide, far coarser than the tolerance of the pitch test,
    // hence the refinement.
    return ((double) k + shift) * sampleRate / (double) ((size_t) 1 << order);
}

//==============================================================================
TEST (WavetableSynth, PiecesRenderExactlyLikeOneRequest)
{
    // Rich sounds: unison, LFOs, glide, every effect. (Noise is left out: its one generator is
    // shared by the voices, so two noisy voices interleave its values by block.)
    auto busy = makePreset (9);
    busy[P::chorusOn] = 1;
    busy[P::distOn] = 1;
    busy[P::lfo1Shape] = (double) LfoShape::smooth;
    busy[P::modSource (2)] = (double) ModSource::lfo1;
    busy[P::modDestination (2)] = (double) ModDestination::cutoff;
    busy[P::modAmount (2)] = 0.4;

    for (const auto& preset : { makePreset (1), makePreset (7), busy })
    {
        // Each list adds up to 25 samples. With ticks every 16 samples, the cuts fall before, on
        // and after a tick, and the later note arrives 9 samples into a control period.
        const std::vector<std::vector<int>> cuts = { { 25 }, { 5, 20 }, { 1, 15, 1, 8 }, { 16, 9 } };
        std::vector<Stereo> results;
        for (const auto& pieces : cuts)
        {
            // Every way of cutting starts from a new synth, so the results differ only if the
            // block sizes matter.
            auto synth = makeSynth (preset);
            synth->noteOn (60, 0.9f);
            synth->noteOn (67, 0.5f);
            Stereo whole;
            for (int n : pieces)
            {
                auto part = render (*synth, n);
                whole.left.insert (whole.left.end(), part.left.begin(), part.left.end());
                whole.right.insert (whole.right.end(), part.right.begin(), part.right.end());
            }
            // Carry on past a note change in the middle of a control period.
            synth->noteOn (64, 0.7f);
            auto tail = render (*synth, 700);
            whole.left.insert (whole.left.end(), tail.left.begin(), tail.left.end());
            results.push_back (whole);
        }
        // Without this, identical silence would pass the comparison.
        ASSERT_GT (peakOf (results[0].left), 0.0);
        for (size_t i = 1; i < results.size(); ++i)
        {
            // Samples must match exactly, so control updates have to follow the running sample
            // count and not the start of a render call.
            EXPECT_EQ (results[i].left, results[0].left) << "cut " << i;
            EXPECT_EQ (results[i].right, results[0].right) << "cut " << i;
        }
    }
}

struct PitchCase
{
    int note;
    int octave, semitone;
    double fine;
    double hz;
};

TEST (WavetableSynth, OscillatorPitch)
{
    // The offsets add up: fine is in cents, so +50 turns 440 Hz into 452.893. The last case is 24
    // + 12 + 1 = 37 semitones down, which is note 32 at 51.913 Hz.
    const PitchCase cases[] = {
        { 69, 0, 0, 0, 440.0 }, { 57, 0, 0, 0, 220.0 },    { 81, 0, 0, 0, 880.0 },
        { 57, 1, 0, 0, 440.0 }, { 69, 0, 7, 0, 659.255 },  { 69, 0, 0, 50, 452.893 },
        { 21, 0, 0, 0, 27.5 },  { 108, 0, 0, 0, 4186.01 }, { 69, -2, -12, -100, 51.913 },
    };
    for (const auto& c : cases)
    {
        auto p = plainSine();
        p[P::osc (P::oscA, P::oscOctave)] = c.octave;
        p[P::osc (P::oscA, P::oscSemitone)] = c.semitone;
        p[P::osc (P::oscA, P::oscFine)] = c.fine;
        auto synth = makeSynth (p);
        synth->noteOn (c.note, 1.0f);
        // The first 0.1 s is rendered but not measured, which keeps the attack out of the
        // spectrum.
        const auto out = render (*synth, 4800 + 32768);
        // The relative tolerance is about a third of a cent. Below 250 Hz the fixed 0.05 Hz takes
        // over.
        EXPECT_NEAR (dominantFrequency (out.left, 4800, 15, rate), c.hz, std::max (0.05, c.hz * 2e-4))
            << c.note;
    }
}

struct AliasCase
{
    int note;
    Table table;
    double position;
    WarpMode warp;
    double warpAmount;
};

// Whatever the pitch, the mip level keeps every partial under half the sample rate: all the
// energy sits on multiples of the fundamental, none folds back in between.
TEST (WavetableSynth, HighNotesDoNotAlias)
{
    // Bright tables and high notes leave little room for partials: note 127 is about 12544 Hz, so
    // its second partial would already lie above the 24000 Hz limit.
    const AliasCase cases[] = {
        { 100, Table::basic, 0.5, WarpMode::off, 0 },   { 112, Table::basic, 1.0, WarpMode::off, 0 },
        { 127, Table::basic, 0.5, WarpMode::off, 0 },   { 96, Table::crush, 0.5, WarpMode::off, 0 },
        { 88, Table::basic, 0.5, WarpMode::sync, 1.0 }, { 105, Table::fold, 1.0, WarpMode::off, 0 },
    };
    for (const auto& c : cases)
    {
        auto p = plainSine();
        p[P::osc (P::oscA, P::oscTable)] = (double) c.table;
        p[P::osc (P::oscA, P::oscPosition)] = c.position;
        p[P::osc (P::oscA, P::oscWarpMode)] = (double) c.warp;
        p[P::osc (P::oscA, P::oscWarpAmount)] = c.warpAmount;
        auto synth = makeSynth (p);
        synth->noteOn (c.note, 1.0f);
        const auto out = render (*synth, 2400 + 16384);

        const int order = 14;
        const auto e = spectrum (out.left, 2400, order);
        const double binHz = rate / (1 << order);
        const double f0 = 440.0 * std::exp2 ((c.note - 69) / 12.0);
        double harmonic = 0.0, between = 0.0;
        for (size_t k = 1; k < e.size(); ++k)
        {
            const double hz = (double) k * binHz;
            // The nearest multiple of the fundamental. A bin within four bins of it, about 12 Hz,
            // counts as part of that partial, which covers the width of the windowed peak.
            const double nearest = std::round (hz / f0) * f0;
            (std::abs (hz - nearest) <= 4 * binHz ? harmonic : between) += e[k];
        }
        // Energy between the partials must stay 40 dB below the energy on them.
        EXPECT_LT (between, 1e-4 * harmonic) << "note " << c.note << " table " << (int) c.table;
    }
}

TEST (WavetableSynth, EnvelopeShape)
{
    auto p = plainSine();
    const double attack = 0.01, decay = 0.1, sustain = 0.5, release = 0.05;
    p[P::env1Attack] = attack;
    p[P::env1Decay] = decay;
    p[P::env1Sustain] = sustain;
    p[P::env1Release] = release;
    auto synth = makeSynth (p);
    synth->noteOn (69, 1.0f);

    std::vector<float> levels;
    auto run = [&] (double seconds)
    {
        // Rendering one sample per call gives the envelope level after every single sample.
        for (int i = 0; i < (int) (seconds * rate); ++i)
        {
            float l, r;
            synth->render (&l, &r, 1);
            levels.push_back (synth->voice (0).env1.level);
        }
    };
    // Long enough for the attack of 0.01 s and the decay of 0.1 s to finish before the key goes
    // up.
    run (0.4);
    synth->noteOff (69);
    const size_t releaseStart = levels.size();
    run (0.2);

    // Levels are stored after each sample, so the level once 480 samples have passed is at index
    // 479.
    auto at = [&] (double seconds) { return levels[(size_t) (seconds * rate) - 1]; };
    // A straight attack, then an exponential fall to the sustain level: 99 % of the way in the
    // decay time, as in the release.
    EXPECT_NEAR (at (attack / 2), 0.5, 0.01);
    EXPECT_NEAR (at (attack), 1.0, 0.01);
    for (size_t i = 1; i < (size_t) (attack * rate); ++i)
        ASSERT_GE (levels[i], levels[i - 1]);
    // One percent of the fall from 1 to 0.5 is still left after the decay time: 0.5 + 0.5 * 0.01 =
    // 0.505.
    EXPECT_NEAR (at (attack + decay), sustain + (1 - sustain) * 0.01, 0.002);
    EXPECT_NEAR (at (0.4), sustain, 0.001);
    // The release is timed from the sustain level, so 0.05 s later 1 % of 0.5 remains, which is
    // 0.005.
    EXPECT_NEAR (levels[releaseStart + (size_t) (release * rate)], sustain * 0.01, 0.001);
    for (size_t i = releaseStart + 1; i < levels.size(); ++i)
        ASSERT_LE (levels[i], levels[i - 1]);
    EXPECT_FALSE (synth->voice (0).active) << "silent after the release";
    EXPECT_EQ (synth->voice (0).env1.stage, Synth::Envelope::idle);

    // The output follows the envelope.
    synth->noteOn (69, 1.0f);
    const auto out = render (*synth, (int) (0.3 * rate));
    // Only the end is measured, as the attack and decay before it are louder. At velocity 1 the
    // bracket is 1, so the expected peak is 0.6 * 0.5 = 0.3.
    EXPECT_NEAR (peakOf (out.left, (size_t) (0.25 * rate)), 0.6 * sustain * (0.5 + 0.5 * 1.0), 0.01);
}

TEST (WavetableSynth, PolyStealing)
{
    for (int polyphony : { 12, 16 })
    {
        auto p = defaultPreset();
        p[P::voicePolyphony] = polyphony;
        auto synth = makeSynth (p);
        for (int i = 0; i < polyphony; ++i)
        {
            synth->noteOn (40 + i, 0.8f);
            // Some time passes between notes, so the voices differ in age and in envelope
            // position.
            render (*synth, 32);
        }
        // All held: the next note takes the oldest voice; voices past the polyphony stay unused.
        synth->noteOn (90, 0.8f);
        EXPECT_EQ (synth->voice (0).note, 90) << polyphony;
        for (int i = polyphony; i < Synth::voiceCount; ++i)
            EXPECT_FALSE (synth->voice (i).active) << polyphony;
        synth->noteOn (91, 0.8f);
        // Voice 0 became the newest when it was taken, so voice 1 is now the oldest.
        EXPECT_EQ (synth->voice (1).note, 91);
    }

    // Keys up before keys down: the quietest released voice goes first, even if it is newer.
    auto synth = makeSynth (defaultPreset());
    // Free voices are handed out in order, so note 40 + i plays on voice i; the checks below rely
    // on that.
    for (int i = 0; i < 12; ++i)
        synth->noteOn (40 + i, 0.8f);
    render (*synth, 4800);
    synth->noteOff (45); // released first: quietest by the time the new note comes
    render (*synth, 2400);
    synth->noteOff (42);
    render (*synth, 480);
    synth->noteOn (90, 0.8f);
    // Note 45 has been fading for 2880 samples and note 42 for only 480, so voice 5 is quieter and
    // goes first although voice 2 is older.
    EXPECT_EQ (synth->voice (5).note, 90);
    synth->noteOn (91, 0.8f);
    EXPECT_EQ (synth->voice (2).note, 91);
    synth->noteOn (92, 0.8f);
    EXPECT_EQ (synth->voice (0).note, 92) << "then the oldest held voice";
}

TEST (WavetableSynth, RestrikingAHeldNoteReusesItsVoice)
{
    auto synth = makeSynth (plainSine());
    synth->noteOn (60, 0.8f);
    synth->noteOn (64, 0.8f);
    render (*synth, 4800);
    // A copy, because the voice goes on changing; `after` below is a reference to the live voice.
    const auto before = synth->voice (0);
    ASSERT_EQ (before.env1.stage, Synth::Envelope::sustain);

    synth->noteOn (60, 0.8f);
    const auto& after = synth->voice (0);
    EXPECT_EQ (after.note, 60);
    EXPECT_FALSE (synth->voice (2).active) << "no second voice for the same note";
    EXPECT_EQ (after.env1.stage, Synth::Envelope::attack);
    // Restarting from zero would make the level jump, which is heard as a click.
    EXPECT_EQ (after.env1.level, before.env1.level) << "attacks from where it was";
    // No sample is rendered between the two states, so the phases can be compared exactly.
    EXPECT_EQ (after.oscillators[0].phases, before.oscillators[0].phases) << "phases continue";
}

TEST (WavetableSynth, LegatoMovesOneVoiceWithoutRestarting)
{
    for (double glide : { 0.0, 0.05 })
    {
        auto p = makePreset (2); // "Legato", glide 0
        p[P::voiceGlide] = glide;
        auto synth = makeSynth (p);
        synth->noteOn (40, 0.8f);
        render (*synth, 4800);
        // Kept for comparison: in Legato the second note must leave the envelope in whatever stage
        // it has reached.
        const auto stage = synth->voice (0).env1.stage;
        ASSERT_NE (stage, Synth::Envelope::attack);

        synth->noteOn (47, 0.8f);
        EXPECT_EQ (synth->voice (0).note, 47);
        EXPECT_EQ (synth->voice (0).env1.stage, stage) << "envelopes continue";
        EXPECT_FALSE (synth->voice (1).active);
        render (*synth, 16); // one control tick
        // Without glide the new pitch is reached in full at the next tick. With 0.05 s one tick
        // covers 1 - exp (-16 / 2400), about 0.66 % of the 7 semitones, giving roughly 40.047.
        if (glide == 0.0)
            EXPECT_EQ (synth->voice (0).currentPitch, 47.0);
        else
            EXPECT_NEAR (synth->voice (0).currentPitch, 40.0 + 7.0 * (1 - std::exp (-16 / (glide * rate))),
                         1e-9);

        synth->noteOff (47);
        EXPECT_EQ (synth->voice (0).note, 40) << "back to the key still held";
        // The gate belongs to the voice, not to one key, so it stays open while another key is
        // held.
        EXPECT_TRUE (synth->voice (0).gate);
        // One second is 20 glide time constants, so the pitch has practically arrived.
        render (*synth, 48000);
        EXPECT_NEAR (synth->voice (0).currentPitch, 40.0, 1e-3);

        synth->noteOff (40);
        EXPECT_FALSE (synth->voice (0).gate);
    }
}

TEST (WavetableSynth, MonoReturnsToTheOlderNoteWithANewAttack)
{
    auto synth = makeSynth (makePreset (11)); // "Mono", glide 0.03
    synth->noteOn (36, 0.8f);
    synth->noteOn (43, 0.8f);
    render (*synth, 4800);
    ASSERT_NE (synth->voice (0).env1.stage, Synth::Envelope::attack);
    EXPECT_EQ (synth->voice (0).note, 43);

    synth->noteOff (43);
    EXPECT_EQ (synth->voice (0).note, 36);
    // Only the target is checked, since the current pitch still has to glide there.
    EXPECT_EQ (synth->voice (0).targetPitch, 36.0);
    // Unlike Legato, Mono starts a new attack even when the change of note comes from a key
    // release.
    EXPECT_EQ (synth->voice (0).env1.stage, Synth::Envelope::attack);
    EXPECT_EQ (synth->heldNoteCount(), 1);

    // Releasing a note that is not sounding changes nothing.
    synth->noteOn (50, 0.8f);
    // Note 36 is still held but no longer sounds, as 50 took over the voice. Letting it go must
    // neither move the pitch nor close the gate.
    synth->noteOff (36);
    EXPECT_EQ (synth->voice (0).note, 50);
    EXPECT_TRUE (synth->voice (0).gate);
}

TEST (WavetableSynth, GlideCoversItsShareOfTheIntervalPerTick)
{
    auto p = makePreset (7); // "Mono", glide 0.08 s
    auto synth = makeSynth (p);
    synth->noteOn (60, 0.8f);
    render (*synth, 160);
    EXPECT_EQ (synth->voice (0).currentPitch, 60.0) << "the first note does not glide";

    synth->noteOn (72, 0.8f);
    const double perTick = 1.0 - std::exp (-16.0 / (0.08 * rate));
    EXPECT_NEAR (perTick, 0.0042, 0.0001);
    // A Mono note that restarts the voice updates its controls at once, so one step is taken
    // before any sample is rendered: 60 + 12 * 0.00416, about 60.05.
    double expected = 60.0 + 12.0 * perTick; // the update at the note itself
    EXPECT_NEAR (synth->voice (0).currentPitch, expected, 1e-9);
    for (int tick = 0; tick < 100; ++tick)
    {
        render (*synth, 16);
        // Each tick covers a fixed share of what is left, not of the whole interval, so the glide
        // slows as it nears the target. After 101 steps it stands at about 64.12.
        expected += (72.0 - expected) * perTick;
    }
    EXPECT_NEAR (synth->voice (0).currentPitch, expected, 1e-9);
}

TEST (WavetableSynth, UnisonSpread)
{
    // Increments are in cycles per sample: note 69 gives 440 / 48000, about 0.00917.
    auto increment = [] (double note) { return 440.0 * std::exp2 ((note - 69.0) / 12.0) / rate; };

    auto p = plainSine();
    p[P::osc (P::oscA, P::oscUnison)] = 8;
    p[P::osc (P::oscA, P::oscDetune)] = 1;
    p[P::osc (P::oscA, P::oscWidth)] = 1;
    auto synth = makeSynth (p);
    synth->noteOn (60, 1.0f);
    // Read straight after noteOn with nothing rendered, so the note itself has to fill in
    // increments and gains.
    const auto& osc = synth->voice (0).oscillators[0];
    ASSERT_EQ (osc.unison, 8);
    EXPECT_NEAR (osc.increments[0], increment (59), 1e-12);
    EXPECT_NEAR (osc.increments[7], increment (61), 1e-12);
    // Full detune spreads the copies evenly from one semitone below to one above. Copy i sits at
    // -1 + 2i / 7, so copy 3 is 1 / 7 below the note.
    EXPECT_NEAR (osc.increments[3], increment (60 - 1.0 / 7), 1e-12);
    // The outer copies sit hard left and hard right.
    EXPECT_NEAR (osc.leftGains[0], std::sqrt (2.0), 1e-6);
    EXPECT_NEAR (osc.rightGains[0], 0.0, 1e-6);
    EXPECT_NEAR (osc.rightGains[7], std::sqrt (2.0), 1e-6);
    // Dividing by the square root of the count keeps the combined power of the copies the same
    // however many there are.
    EXPECT_NEAR (osc.level.value, 1.0 / std::sqrt (8.0), 1e-6);

    p[P::osc (P::oscA, P::oscUnison)] = 1;
    p[P::osc (P::oscA, P::oscPan)] = -0.5;
    auto single = makeSynth (p);
    single->noteOn (60, 1.0f);
    const auto& one = single->voice (0).oscillators[0];
    EXPECT_EQ (one.unison, 1);
    EXPECT_NEAR (one.increments[0], increment (60), 1e-12);
    // The pan law has constant power and unity gain in the centre, hence the factor sqrt (2). Pan
    // -0.5 gives an angle of pi / 8, so the gains are about 1.307 left and 0.541 right, and their
    // squares add up to 2.
    EXPECT_NEAR (one.leftGains[0], std::sqrt (2.0) * std::cos (0.5 * M_PI / 4), 1e-6);
    EXPECT_NEAR (one.rightGains[0], std::sqrt (2.0) * std::sin (0.5 * M_PI / 4), 1e-6);
}

TEST (WavetableSynth, SustainPedalAt63And64)
{
    auto synth = makeSynth (defaultPreset());
    // Controller 64 is the sustain pedal in MIDI; values from 64 up mean down, and those below
    // mean up.
    synth->controller (64, 64);
    EXPECT_TRUE (synth->isSustainDown());
    synth->noteOn (60, 0.8f);
    synth->noteOn (64, 0.8f);
    render (*synth, 480);
    synth->noteOff (60);
    EXPECT_TRUE (synth->voice (0).sustained);
    // The key is up but the pedal keeps the gate open; `sustained` marks the voice for release
    // when the pedal rises.
    EXPECT_TRUE (synth->voice (0).gate);

    synth->controller (64, 63);
    EXPECT_FALSE (synth->isSustainDown());
    EXPECT_FALSE (synth->voice (0).gate) << "key up: released";
    EXPECT_EQ (synth->voice (0).env1.stage, Synth::Envelope::release);
    EXPECT_TRUE (synth->voice (1).gate) << "key still down: keeps sounding";
}

TEST (WavetableSynth, AllSoundOffSilencesAtOnceAllNotesOffReleases)
{
    auto p = makePreset (3); // delay and reverb tails
    // The preset decays to silence by itself. Full sustain keeps the voices sounding, so that
    // there is something to cut off or fade.
    p[P::env1Sustain] = 1;
    for (int number : { 120, 123 })
    {
        auto synth = makeSynth (p);
        synth->noteOn (60, 1.0f);
        synth->noteOn (67, 1.0f);
        render (*synth, 4800);
        synth->controller (number, 0);
        EXPECT_EQ (synth->heldNoteCount(), 0);
        // These 10 ms are much shorter than the preset's release of 0.4 s, so a voice that is
        // merely released must still be active.
        const auto after = render (*synth, 480);
        if (number == 120)
        {
            EXPECT_FALSE (synth->voice (0).active);
            // Compared with exactly zero: a delay or reverb that was only turned down would still
            // leak a little.
            EXPECT_EQ (peakOf (after.left) + peakOf (after.right), 0.0) << "tails cleared too";
        }
        else
        {
            EXPECT_TRUE (synth->voice (0).active);
            EXPECT_FALSE (synth->voice (0).gate);
            EXPECT_EQ (synth->voice (0).env1.stage, Synth::Envelope::release);
            EXPECT_GT (peakOf (after.left), 1e-3) << "voices fade out";
        }
    }
}

TEST (WavetableSynth, RecoversFromANonFiniteOutput)
{
    auto synth = makeSynth (makePreset (1));
    synth->noteOn (60, 0.8f);
    render (*synth, 480);

    auto broken = makePreset (1);
    // The NaN enters through a parameter and spreads through the mix, so it reaches the output
    // without any change to the engine's state from outside.
    broken[P::osc (P::oscA, P::oscLevel)] = std::numeric_limits<double>::quiet_NaN();
    synth->setPreset (broken);
    auto out = render (*synth, 480);
    // The very block in which the fault appears must already be finite, not just the blocks after
    // it.
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    // Recovery drops every voice and held key, so a note has to be played again before there is
    // sound.
    EXPECT_FALSE (synth->voice (0).active);
    EXPECT_EQ (synth->heldNoteCount(), 0);

    // The valid preset has to return first, or the next note would bring the NaN back.
    synth->setPreset (makePreset (1));
    out = render (*synth, 480);
    EXPECT_EQ (peakOf (out.left) + peakOf (out.right), 0.0) << "silent, with the effect tails gone";

    synth->noteOn (62, 0.8f);
    out = render (*synth, 4800);
    EXPECT_GT (peakOf (out.left), 0.01) << "and plays again";
}

TEST (WavetableSynth, NotesOutsideTheKeyboardAndZeroVelocity)
{
    auto synth = makeSynth (defaultPreset());
    // Notes run from 0 to 127, so these are the nearest values outside on either side. They must
    // leave no trace in the voices or in the list of held keys.
    synth->noteOn (128, 1.0f);
    synth->noteOn (-1, 1.0f);
    synth->noteOff (200);
    EXPECT_FALSE (synth->voice (0).active);
    EXPECT_EQ (synth->heldNoteCount(), 0);

    synth->noteOn (60, 1.0f);
    // In MIDI a note-on with velocity 0 is a note-off, so this releases the key and doesn't
    // restrike it.
    synth->noteOn (60, 0.0f);
    EXPECT_FALSE (synth->voice (0).gate);
    EXPECT_EQ (synth->heldNoteCount(), 0);

    synth->controller (7, 127); // ignored
    synth->controller (1, 127);
    // The wheel position is kept apart from the preset, so reading the preset back gives what was
    // set and not the live state.
    EXPECT_EQ (synth->getPreset(), defaultPreset());
}

TEST (WavetableSynth, EveryPresetSoundsAndStaysBounded)
{
    for (int number : { 1, 2, 3, 4, 5, 7, 9, 11 })
    {
        auto synth = makeSynth (makePreset (number));
        // Presets 1, 5 and 7 route the modulation wheel, so a raised wheel brings those paths into
        // the test.
        synth->controller (1, 100); // the modulation wheel is the one live control
        // Eight keys load the polyphonic presets, while the Mono and Legato ones play them on a
        // single voice.
        for (int note : { 48, 55, 60, 64, 67, 72, 76, 79 })
            synth->noteOn (note, 0.9f);
        auto out = render (*synth, 9600);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << number;
        const double peak = std::max (peakOf (out.left), peakOf (out.right));
        // The limit is low because 0.2 s is still early for a slow sound: the attack of preset 4
        // lasts 1.2 s.
        EXPECT_GT (peak, 0.01) << number;
        // Catches runaway feedback or resonance. It is not a clipping limit, so peaks above 1 are
        // accepted.
        EXPECT_LT (peak, 8.0) << number;
    }
}
} // namespace
