/*
 * Checks an organ division from its tables of divisions and channels up to its finished sound.
 * Most tests set a registration, send notes or controllers, render, and then measure the sound or
 * read the state of voices and pipes. Each voice stands for one key and holds a pipe for every
 * rank, so the helpers first find a key's voice and then the pipe of a stop within it. Rendering
 * matters even where the sound is thrown away, as envelopes and releases move on only with it.
 */
#include "sound/organ/DivisionSynth.h"
#include "sound/organ/Division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
using namespace mv::organ;

constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;

    // Takes both channels together, hence the division by twice the length. The end is cut to the
    // recording, and an empty range gives 0 instead of a division by zero.
    double rms (std::size_t from = 0, std::size_t to = std::numeric_limits<std::size_t>::max()) const
    {
        to = std::min (to, left.size());
        double e = 0;
        for (auto i = from; i < to; ++i)
            e += (double) left[i] * left[i] + (double) right[i] * right[i];
        return to > from ? std::sqrt (e / (double) (2 * (to - from))) : 0.0;
    }

    float peak() const
    {
        float p = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            p = std::max ({ p, std::abs (left[i]), std::abs (right[i]) });
        return p;
    }

    // Needed beside peak(), which passes over a NaN because comparisons with it are false.
    bool finite() const
    {
        return std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); })
               && std::all_of (right.begin(), right.end(), [] (float x) { return std::isfinite (x); });
    }
};

// Renders in device-sized blocks that do not line up with the division's own blocks.
Stereo render (DivisionSynth& d, double seconds, double sampleRate = rate)
{
    Stereo out;
    const auto n = (std::size_t) (seconds * sampleRate);
    // Filled with ones so that a sample the division fails to write shows up as a peak of 1
    // instead of passing for silence. Rendering has to overwrite the buffers, not add to them.
    out.left.assign (n, 1.0f);
    out.right.assign (n, 1.0f);
    for (std::size_t done = 0; done < n;)
    {
        // The last piece may be shorter than 100 samples.
        const auto k = std::min<std::size_t> (100, n - done);
        d.render (out.left.data() + done, out.right.data() + done, (int) k);
        done += k;
    }
    return out;
}

// A dry registration with one stop drawn: no reverberation, no tremulant, steady wind.
Registration soloStop (int stop)
{
    Registration r;
    r.stopLevels[(std::size_t) stop] = 1.0;
    r.reverbMix = 0;
    r.windInstability = 0;
    return r;
}

std::unique_ptr<DivisionSynth> makeDivision (const Registration& r)
{
    auto d = std::make_unique<DivisionSynth>();
    d->setRegistration (r);
    d->reset();
    return d;
}

// The lowest active voice playing the note, or -1 if there is none. A voice that has been let go
// still counts while it rings out.
int voiceOf (const DivisionSynth& d, int note)
{
    for (int i = 0; i < DivisionSynth::voiceCount; ++i)
        if (d.voice (i).active && d.voice (i).note == note)
            return i;
    return -1;
}

const PipeRank& pipeOf (const DivisionSynth& d, int note, int stop, int rank = 0)
{
    const int v = voiceOf (d, note);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The index below is raised to 0, so a missing voice gives a failed
    // test instead of a read outside the voices.
    EXPECT_GE (v, 0) << "note " << note << " has no voice";
    return d.voice (std::max (v, 0)).ranks[(std::size_t) d.rankNumber (stop, rank)];
}

// Fundamental by autocorrelation: the first lag whose correlation comes close to the best one
// (so that a period is not taken for two), refined by a parabola.
double fundamental (const std::vector<float>& x, double sampleRate, double lowest = 50, double highest = 3000)
{
    // Periods in samples, shortest first: at 48 kHz the default range of 50 to 3000 Hz gives lags
    // from 16 to 960.
    const int minLag = (int) (sampleRate / highest);
    const int maxLag = (int) (sampleRate / lowest);
    // Each lag sums the same number of products, so the sums can be compared, and the highest
    // index read, at lag maxLag + 1, stays inside x. The input has to be longer than maxLag + 2
    // samples.
    const int n = (int) x.size() - maxLag - 2;
    std::vector<double> c ((std::size_t) maxLag + 2, 0.0);
    // One lag more on each side, because the peak test and the parabola need both neighbours.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += (double) x[(std::size_t) i] * x[(std::size_t) (i + lag)];
        c[(std::size_t) lag] = s;
    }
    const double best = *std::max_element (c.begin() + minLag, c.begin() + maxLag + 1);
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double a = c[(std::size_t) lag - 1], b = c[(std::size_t) lag], e = c[(std::size_t) lag + 1];
        // A multiple of the period can score higher than the period itself. At 1320 Hz the period
        // is 36.36 samples, and three periods, 109.09, fall closer to a whole lag. Accepting the
        // first local peak within 90 percent of the best picks lag 36.
        if (b >= 0.9 * best && b >= a && b >= e)
        {
            // The top of the parabola through three points, as an offset from the middle lag. For
            // a = 6, b = 10, e = 8 it is 0.5 x (-2) / (-6), about 0.17, towards the larger
            // neighbour.
            const double shift = 0.5 * (a - e) / (a - 2 * b + e);
            return sampleRate / (lag + shift);
        }
    }
    return 0;
}

// -------------------------------------------------------------------------------------------

TEST (OrganDivisions, IndicesFromCallersAreChecked)
{
    for (int i : { -1, 4, 100, std::numeric_limits<int>::min() })
        EXPECT_FALSE (divisionFromIndex (i).has_value()) << i;

    // In order of division index, which is not channel order: the pedal has index 3 but channel 2.
    const int channels[] = { 1, 3, 4, 2 };
    for (int i = 0; i < divisionCount; ++i)
    {
        const auto d = divisionFromIndex (i);
        ASSERT_TRUE (d.has_value());
        EXPECT_EQ (divisionChannel (*d), channels[i]);
        EXPECT_EQ (divisionForChannel (channels[i]), *d);
        EXPECT_FALSE (divisionName (*d).isEmpty());
    }
    // A channel without a division of its own falls back to the great instead of failing.
    for (int channel : { 0, 5, 10, 16, -3 })
        EXPECT_EQ (divisionForChannel (channel), Division::great) << channel;
}

TEST (OrganDivisionSynth, SampleRatesOutsideTheRangeGiveSilence)
{
    const struct
    {
        double rate;
        bool sounds;
    } cases[] = { { 7999, false },
                  { 8000, true },
                  { 44100, true },
                  { 768000, true },
                  { 768001, false },
                  { 0, false },
                  { -48000, false },
                  { std::numeric_limits<double>::quiet_NaN(), false },
                  { std::numeric_limits<double>::infinity(), false } };

    // One division goes through all the rates in turn, so a refused rate must silence it after a
    // good one, too.
    DivisionSynth d;
    for (const auto& c : cases)
    {
        d.prepare (c.rate);
        EXPECT_EQ (d.isRateValid(), c.sounds) << c.rate;
        d.noteOn (60, 1.0f);
        const auto seconds = 0.05;
        // A refused rate cannot set the length of the recording (NaN gives no sample count), so
        // 48000 is used for it, which makes 2400 samples.
        const auto out = render (d, seconds, c.sounds ? c.rate : 48000.0);
        EXPECT_TRUE (out.finite());
        if (c.sounds)
            EXPECT_GT (out.rms(), 1e-3) << c.rate;
        else
            EXPECT_EQ (out.peak(), 0.0f) << c.rate;
    }
}

TEST (OrganDivisionSynth, SilentBeforeANoteAndDecaysAfterRelease)
{
    DivisionSynth d;
    // Also shows that a division renders before prepare has been called and writes real zeros over
    // the ones in the buffers.
    EXPECT_EQ (render (d, 0.1).peak(), 0.0f);

    d.noteOn (60, 0.8f);
    const auto held = render (d, 0.5);
    // The second half of the half second, when the attack is over.
    EXPECT_GT (held.rms (12000, 24000), 0.01);

    d.noteOff (60);
    const auto released = render (d, 4.0);
    ASSERT_TRUE (released.finite());
    // The pipes stop within a fraction of a second; the room rings on, ever softer.
    EXPECT_LT (released.rms (24000, 48000), 0.3 * held.rms (12000, 24000));
    // The last of the four seconds, against the level of the held note.
    EXPECT_LT (released.rms (144000, 192000), 0.01 * held.rms (12000, 24000));
    EXPECT_LT (released.rms (144000, 192000), released.rms (48000, 96000));
    // Once the pipes have died away the voice is free again, even if the room rang on for longer.
    EXPECT_EQ (voiceOf (d, 60), -1);
}

// Stop 0 sounds an octave below the key, stop 6 at three times its pitch. Stops 8 and 9 are left
// to the rank test that follows.
TEST (OrganDivisionSynth, EveryStopSoundsAtItsFootage)
{
    // 8' / ratio: the sounding pitch of each stop for A4.
    const struct
    {
        int stop;
        double hz;
    } cases[] = { { 0, 220 }, { 1, 440 },  { 2, 440 },  { 3, 440 },  { 4, 880 },
                  { 5, 880 }, { 6, 1320 }, { 7, 1760 }, { 10, 440 }, { 11, 440 } };

    for (const auto& c : cases)
    {
        auto d = makeDivision (soloStop (c.stop));
        d->noteOn (69, 1.0f);
        const auto out = render (*d, 0.6);
        ASSERT_TRUE (out.finite());
        // Leaves out the first quarter second, where the attack could disturb the pitch.
        const std::vector<float> steady (out.left.begin() + 12000, out.left.end());
        // A range of 0.6 to 1.4 times the pitch keeps out the octaves at 0.5 and 2.
        const double f = fundamental (steady, rate, c.hz * 0.6, c.hz * 1.4);
        EXPECT_NEAR (1200.0 * std::log2 (f / c.hz), 0.0, 3.0) << "stop " << c.stop << ": " << f << " Hz";
    }
}

// A pipe above its limit drops by octaves until it fits. For key 108 the top mixture rank, at 12
// times 4186.01 Hz, falls four octaves to 3139.51 Hz. Stop 6, at three times the pitch, is 12558
// Hz and falls one octave to 6279.02. Keys outside 12 to 120 take the pitch of the nearest limit,
// so 127 sounds as 120.
TEST (OrganDivisionSynth, RanksAreTunedToTheirRatiosAndBreakBack)
{
    // Detuning is at most 3 cents x 0.2 with the default registration.
    const struct
    {
        int note, stop, rank;
        double hz;
    } cases[] = {
        { 60, 0, 0, 130.81 },
        { 60, 4, 0, 523.25 },
        { 60, 6, 0, 784.88 },
        { 60, 8, 0, 1308.13 },
        { 60, 9, 0, 1569.76 },
        { 60, 9, 1, 2093.0 },
        { 60, 9, 2, 3139.51 },
        // The mixture breaks back above 4200 Hz, every other stop above 9000 Hz.
        { 108, 9, 0, 3139.51 },
        { 108, 9, 1, 4186.01 },
        { 108, 9, 2, 3139.51 },
        { 108, 4, 0, 8372.02 },
        { 108, 6, 0, 6279.02 },
        { 108, 7, 0, 8372.02 },
        // Keys are tuned within 12..120.
        { 127, 2, 0, 8372.02 },
        { 3, 2, 0, 16.35 },
    };

    DivisionSynth d;
    for (const auto& c : cases)
    {
        d.noteOn (c.note, 1.0f);
        // Read from the pipe's state straight after the strike, so no sound needs to be rendered.
        const double f = pipeOf (d, c.note, c.stop, c.rank).frequency;
        // The 0.6 cents of possible detuning, plus a little for the rounding of the expected
        // values.
        EXPECT_NEAR (1200.0 * std::log2 (f / c.hz), 0.0, 0.65)
            << "note " << c.note << " stop " << c.stop << " rank " << c.rank << ": " << f;
    }
}

// The comparison is exact, sample by sample, so any variation between pipes must not depend on
// state shared by divisions or differ from run to run.
TEST (OrganDivisionSynth, SameKeyAlwaysSoundsTheSame)
{
    DivisionSynth a, b;
    for (auto* d : { &a, &b })
    {
        d->setRegistration (applyRegistration (8));
        d->noteOn (60, 1.0f);
        d->noteOn (64, 1.0f);
    }
    const auto x = render (a, 0.2), y = render (b, 0.2);
    EXPECT_EQ (x.left, y.left);
    EXPECT_EQ (x.right, y.right);
}

TEST (OrganDivisionSynth, RegistrationChangeDrawsAStopUnderAHeldKey)
{
    DivisionSynth d;
    d.noteOn (60, 1.0f);
    render (d, 0.1);
    // The registration of a new division draws stops 1 and 2 and no others.
    for (int s = 0; s < stopCount; ++s)
        for (int r = 0; r < stopTable[(std::size_t) s].rankCount; ++r)
            EXPECT_EQ (pipeOf (d, 60, s, r).sounding, s == 1 || s == 2) << "stop " << s;

    auto withFlute = d.registration();
    withFlute.stopLevels[4] = 0.7;
    d.setRegistration (withFlute);
    std::vector<float> l (32), r (32);
    // Pipes change only as the division renders, so a few samples must pass before the flute is
    // looked at. They are few enough that its chiff has hardly begun to fade.
    d.render (l.data(), r.data(), 32);
    const auto& flute = pipeOf (d, 60, 4);
    EXPECT_TRUE (flute.sounding);
    EXPECT_GT (flute.chiffEnvelope, 0.5f);

    // Retiring it lets it die away while the others speak on.
    withFlute.stopLevels[4] = 0;
    d.setRegistration (withFlute);
    // A second is enough for the retired pipe to end; its flag does not have to fall at once.
    render (d, 1.0);
    EXPECT_FALSE (pipeOf (d, 60, 4).sounding);
    EXPECT_TRUE (pipeOf (d, 60, 1).sounding);
}

TEST (OrganDivisionSynth, EachRegistrationSoundsExactlyItsDrawnStops)
{
    for (int number = 0; number < registrationCount; ++number)
    {
        const auto reg = applyRegistration (number);
        auto d = makeDivision (reg);
        d->noteOn (62, 1.0f);
        const auto out = render (*d, 0.05);
        EXPECT_GT (out.rms(), 1e-3) << "registration " << number;
        for (int s = 0; s < stopCount; ++s)
            for (int r = 0; r < stopTable[(std::size_t) s].rankCount; ++r)
                EXPECT_EQ (pipeOf (*d, 62, s, r).sounding, reg.stopLevels[(std::size_t) s] > 0)
                    << "registration " << number << " stop " << s << " rank " << r;
    }
}

// Follows one key through two repeats. The first comes while the pipe still speaks and must not
// start a new chiff, the second after its envelope has nearly gone and must. Both stay in the same
// voice.
TEST (OrganDivisionSynth, RetriggerReusesTheVoiceAndChiffsOnlyAfterDyingAway)
{
    DivisionSynth d;
    d.noteOn (60, 1.0f);
    render (d, 0.3);
    const int voice = voiceOf (d, 60);
    const float before = pipeOf (d, 60, 2).chiffEnvelope;
    // The first chiff has to be spent, or the checks below could not tell an old one from a new
    // one.
    ASSERT_LT (before, 0.05f);

    d.noteOn (60, 1.0f); // still loud: no new chiff
    render (d, 0.002);
    EXPECT_EQ (voiceOf (d, 60), voice);
    EXPECT_LT (pipeOf (d, 60, 2).chiffEnvelope, 0.05f);

    d.noteOff (60);
    render (d, 0.15); // envelope gone, still ringing out
    // These three checks pin down the state the second repeat needs: the voice still taken and the
    // pipe still sounding, but its envelope already low.
    ASSERT_EQ (voiceOf (d, 60), voice);
    ASSERT_TRUE (pipeOf (d, 60, 2).sounding);
    ASSERT_LT (pipeOf (d, 60, 2).envelope, 0.05f);

    d.noteOn (60, 1.0f);
    render (d, 0.001);
    EXPECT_EQ (voiceOf (d, 60), voice);
    EXPECT_GT (pipeOf (d, 60, 2).chiffEnvelope, 0.5f);
}

TEST (OrganDivisionSynth, TheTwentyFifthNoteStealsTheOldestVoice)
{
    const struct
    {
        const char* name;
        // The order of release does not matter: 35 is let go first, yet 33 is stolen because it
        // was struck earlier.
        std::vector<int> released; // notes of the first 24 let go before the 25th
        int stolen;
    } cases[] = {
        { "every key down", {}, 30 },
        { "oldest released key", { 35, 33 }, 33 },
    };

    for (const auto& c : cases)
    {
        DivisionSynth d;
        ASSERT_EQ (d.registration().polyphony, 24);
        // Notes 30 to 53 take all 24 voices, 30 being the oldest.
        for (int note = 30; note < 54; ++note)
            d.noteOn (note, 1.0f);
        render (d, 0.05);
        for (int note : c.released)
            d.noteOff (note);
        // A millisecond is too short for the released pipes to die away, so no voice is free and
        // the next note still has to steal.
        render (d, 0.001);
        d.noteOn (90, 1.0f);

        EXPECT_EQ (voiceOf (d, c.stolen), -1) << c.name;
        EXPECT_GE (voiceOf (d, 90), 0) << c.name;
        // Counts the voices to show that the new note replaced one and was not added as a
        // twenty-fifth.
        int active = 0;
        for (int i = 0; i < DivisionSynth::voiceCount; ++i)
            active += d.voice (i).active ? 1 : 0;
        EXPECT_EQ (active, 24) << c.name;
    }

    // A lower polyphony is honoured; one voice plays the last note only.
    auto mono = defaultRegistration();
    // A fraction below one must still leave one voice to play.
    mono.polyphony = 0.5;
    auto d = makeDivision (mono);
    d->noteOn (60, 1.0f);
    d->noteOn (62, 1.0f);
    EXPECT_EQ (voiceOf (*d, 60), -1);
    EXPECT_GE (voiceOf (*d, 62), 0);
}

TEST (OrganDivisionSynth, PanAlternatesNeighbouringKeys)
{
    const struct
    {
        int note;
        double p;
    } cases[] = { { 66, -0.315 }, { 67, 0.32317 } };

    DivisionSynth d;
    for (const auto& c : cases)
    {
        d.noteOn (c.note, 1.0f);
        const auto& v = d.voice (voiceOf (d, c.note));
        // Equal-power panning: p from -1 to 1 becomes an angle from 0 to a quarter turn, and the
        // squares of the two gains add up to 1. For p = -0.315 the angle is 0.538, which gives
        // 0.859 left and 0.512 right. std::acos (-1.0) is pi.
        const double angle = (c.p + 1.0) * std::acos (-1.0) / 4.0;
        EXPECT_NEAR (v.panLeft, std::cos (angle), 1e-4) << c.note;
        EXPECT_NEAR (v.panRight, std::sin (angle), 1e-4) << c.note;
    }
}

// The expected gains follow 1 - sensitivity x (1 - velocity): a sensitivity of 0.5 and a velocity
// of 0.2 give 0.6, and a sensitivity of 0 gives 1 at any velocity.
TEST (OrganDivisionSynth, VelocityCountsOnlyWithSensitivity)
{
    const struct
    {
        double sensitivity;
        float velocity, gain;
    } cases[] = { { 0, 0.1f, 1.0f }, { 0, 1.0f, 1.0f }, { 1, 0.5f, 0.5f }, { 0.5, 0.2f, 0.6f } };

    for (const auto& c : cases)
    {
        auto r = defaultRegistration();
        r.velocitySensitivity = c.sensitivity;
        auto d = makeDivision (r);
        d->noteOn (60, c.velocity);
        EXPECT_FLOAT_EQ (d->voice (voiceOf (*d, 60)).velocityGain, c.gain);
    }

    DivisionSynth d; // velocity 0 is a release
    d.noteOn (60, 1.0f);
    d.noteOn (60, 0.0f);
    // The voice is still found because its pipes are ringing out; only its gate has closed.
    EXPECT_FALSE (d.voice (voiceOf (d, 60)).gate);
}

TEST (OrganDivisionSynth, SustainPedal)
{
    DivisionSynth d;
    d.noteOn (60, 1.0f);
    // Controller 64 is the sustain pedal, and 64 is the lowest value that counts as down; 63 below
    // lifts it.
    d.controller (64, 64);
    d.noteOff (60);
    // Twice the time in which the retrigger test sees a released envelope almost vanish, so a
    // pedal that failed to hold would show.
    render (d, 0.3);
    ASSERT_GE (voiceOf (d, 60), 0);
    EXPECT_TRUE (d.voice (voiceOf (d, 60)).gate);
    EXPECT_TRUE (pipeOf (d, 60, 2).envelope > 0.9f);

    d.controller (64, 63);
    render (d, 0.01);
    EXPECT_FALSE (d.voice (voiceOf (d, 60)).gate);
    EXPECT_LT (pipeOf (d, 60, 2).envelope, 0.9f);

    // Reset controllers lifts the pedal and opens the swell again.
    d.controller (64, 127);
    d.controller (11, 0);
    d.noteOn (62, 1.0f);
    d.noteOff (62);
    // Controller 121 resets the controllers. Note 62 was let go under the pedal and must be
    // released by the reset itself, without a separate pedal message.
    d.controller (121, 0);
    EXPECT_FALSE (d.isSustainDown());
    EXPECT_EQ (d.expressionLevel(), 1.0);
    EXPECT_FALSE (d.voice (voiceOf (d, 62)).gate);
}

TEST (OrganDivisionSynth, AllSoundOffStopsAtOnceAllNotesOffLetsItRing)
{
    // Controller 120 is all sound off and must also empty the room, so the output is exactly zero.
    // Controller 123 is all notes off and acts as a release.
    for (int number : { 120, 123 })
    {
        DivisionSynth d;
        d.setRegistration (applyRegistration (10));
        // The pedal is down throughout, so the test also shows that all notes off releases the
        // keys in spite of it and leaves the pedal as it was.
        d.controller (64, 127);
        d.noteOn (48, 1.0f);
        d.noteOn (60, 1.0f);
        render (d, 0.4);
        d.controller (number, 0);
        const auto after = render (d, 0.5);
        ASSERT_TRUE (after.finite());
        if (number == 120)
        {
            EXPECT_EQ (after.peak(), 0.0f);
        }
        else
        {
            EXPECT_GT (after.rms (0, 480), 1e-3);       // the pipes release...
            EXPECT_GT (after.rms (12000, 24000), 1e-5); // ...and the room rings on
            EXPECT_TRUE (d.isSustainDown());
            // Gives the pipes another second to end before the voice is expected to be free.
            render (d, 1.0);
        }
        EXPECT_EQ (voiceOf (d, 48), -1) << number;
    }
}

TEST (OrganDivisionSynth, ClosedSwellIsSofter)
{
    double level[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        DivisionSynth d;
        // Controller 11 is the swell: 127 opens it, 0 closes it.
        d.controller (11, i == 0 ? 127 : 0);
        d.noteOn (60, 1.0f);
        level[i] = render (d, 0.5).rms (12000, 24000);
    }
    EXPECT_LT (level[1], 0.3 * level[0]);
}

TEST (OrganDivisionSynth, RegistrationSetsTheRoom)
{
    const struct
    {
        int registration;
        double decay, size;
    } cases[] = { { 10, 7.7, 1.0 }, { 8, 1.46, 0.2 }, { 0, 3.54, 0.6 } };

    for (const auto& c : cases)
    {
        DivisionSynth d;
        d.setRegistration (applyRegistration (c.registration));
        // A short render first, so that the new registration has reached the reverberation before
        // its lines are read.
        render (d, 0.001);
        const int len = d.reverb().lineLength (0);
        // The line length grows with the room: size 0.2 gives 1427 x 0.7 = 998.9, cut to 998. The
        // 1e-9 keeps a product that should be whole from being cut to one less through rounding.
        EXPECT_EQ (len, (int) (1427 * (1.25 * c.size + 0.45) + 1e-9)) << c.registration;
        // Sound passes the line decay x rate / len times in the decay time, and the gain makes
        // those passes add up to -60 dB. For registration 8, 998 samples and 1.46 s give about
        // 0.906.
        EXPECT_NEAR (d.reverb().lineGain (0), std::pow (10.0, -3.0 * len / (c.decay * rate)), 1e-5)
            << c.registration;
    }
}

TEST (OrganDivisionSynth, FullOrganWithManyKeysStaysBounded)
{
    Registration tutti;
    tutti.stopLevels.fill (1.0);
    tutti.tremulantDepth = 1;
    tutti.windInstability = 1;
    // About four times the amplitude, to push the output as far as it will go.
    tutti.outputGainDb = 12;
    auto d = makeDivision (tutti);
    // Thirty keys, from 36 to 94, with all stops at full level.
    for (int note = 36; note < 96; note += 2)
        d->noteOn (note, 1.0f);
    const auto out = render (*d, 0.3);
    EXPECT_TRUE (out.finite());
    // The output must stay within full scale however much is drawn, and the level check after it
    // makes sure that this is not met by silence.
    EXPECT_LE (out.peak(), 1.0f);
    EXPECT_GT (out.rms(), 0.05);
}
} // namespace
