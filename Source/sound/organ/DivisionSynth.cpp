/*
 * Turns notes and controller changes into stereo sound with a pool of voices, each holding one
 * pipe for every rank of every stop. A note-on only picks a voice and tunes its pipes; rendering
 * starts them, according to the gate and the stop levels of the moment, so stops can change under
 * held keys. Each block first updates the slow controls, then sums the voices and passes them
 * through the swell filter and the room. Voices return to the pool when their pipes have died
 * away. Nothing here locks, so note calls and rendering must not overlap.
 */
#include "sound/organ/DivisionSynth.h"

#include "sound/organ/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mv::organ
{
namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;

/** Coefficient of a one-pole smoother reaching 1 - 1/e of a step in the given time. */
double smoothing (double seconds, double rate) noexcept { return 1.0 - std::exp (-1.0 / (seconds * rate)); }

// Leaves samples up to 0.9 unchanged and bends larger ones towards 1.0. The slope is 1 on both
// sides of the knee, so there is no corner; an input of 1.0 gives about 0.976.
float softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.9f)
        return x;
    const float shaped = 0.9f + 0.1f * std::tanh ((a - 0.9f) / 0.1f);
    return x < 0.0f ? -shaped : shaped;
}
} // namespace

DivisionSynth::DivisionSynth()
{
    // -1 marks rank positions that a stop does not have.
    for (auto& stopRanks : rankMap)
        stopRanks.fill (-1);

    // Numbers the ranks of all stops consecutively, giving each stop and rank pair its fixed slot
    // in a voice's ranks array.
    int next = 0;
    for (int s = 0; s < stopCount; ++s)
        for (int r = 0; r < stopTable[(std::size_t) s].rankCount; ++r)
            rankMap[(std::size_t) s][(std::size_t) r] = next++;

    room.setParameters (0.6, 3.0, 0.4);
    // Must follow the filling of rankMap, through which prepare reaches the pipes.
    prepare (48000.0);
}

void DivisionSynth::prepare (double sampleRate)
{
    requestedRate = sampleRate;
    // An unsupported rate, NaN included, falls back to 48000 so that the coefficients stay usable,
    // while render writes silence as long as rateValid is false.
    rateValid = sampleRate >= lowestRate && sampleRate <= highestRate;
    rate = rateValid ? sampleRate : 48000.0;

    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[(std::size_t) i];
        for (int s = 0; s < stopCount; ++s)
            for (int r = 0; r < stopTable[(std::size_t) s].rankCount; ++r)
            {
                // The seed depends on voice, stop and rank, so pipes get differing noise sequences
                // that repeat from one run to the next.
                auto seed = hashInt ((std::uint32_t) i * 7919u + (std::uint32_t) s * 977u
                                     + (std::uint32_t) r * 131u + 1u);
                if (seed == 0)
                    seed = randomSeed;
                v.ranks[(std::size_t) rankMap[(std::size_t) s][(std::size_t) r]].prepare (s, r, seed, rate);
            }
        v.note = -1;
        v.active = false;
    }

    room.prepare (rate);
    const double controlRate = rate / blockSize;
    // One-pole low-pass at 0.6 Hz for the wind noise, stepped once per block and therefore
    // computed from the control rate. The 0.49 limit keeps the cutoff below half that rate.
    windNoiseCoeff = (float) (1.0 - std::exp (-twoPi * std::min (0.49 * controlRate, 0.6) / controlRate));
    reset();
}

void DivisionSynth::noteOn (int note, float velocity) noexcept
{
    // A note-on with velocity zero is a note-off in MIDI; the negated test sends NaN the same way.
    if (!(velocity > 0.0f))
    {
        noteOff (note);
        return;
    }

    auto& v = pickVoice (note);
    v.note = note;
    v.gate = true;
    // A key struck again while the pedal holds its note is a held key once more, so lifting the
    // pedal must not end it.
    v.sustained = false;
    v.active = true;
    v.serial = ++noteOnCounter;
    // Sensitivity 0 gives every note full gain and 1 makes gain equal velocity. Velocity 0.5 at
    // sensitivity 0.4 gives 0.8.
    v.velocityGain = (float) (1.0 - (1.0 - velocity) * reg.velocitySensitivity);

    // Neighbouring keys alternate sides, and the keyboard spreads gently from left to right.
    const double spread = reg.stereoSpread;
    // Odd notes go right and even notes left. Note 66 at spread 1 gives p = -0.45 and gains of
    // about 0.91 left and 0.42 right; the cosine and sine keep the summed power constant.
    const double side = (note & 1) != 0 ? 0.45 * spread : -0.45 * spread;
    const double p = std::clamp ((note - 66) * (spread * 0.35) / 30.0 + side, -1.0, 1.0);
    const double angle = (p + 1.0) * std::numbers::pi / 4.0;
    v.panLeft = (float) std::cos (angle);
    v.panRight = (float) std::sin (angle);

    startPipes (v);
}

void DivisionSynth::noteOff (int note) noexcept
{
    for (auto& v : voices)
        if (v.active && v.gate && v.note == note)
        {
            // The gate stays open under the pedal, so the pipes keep sounding; sustained marks the
            // voice for releaseSustained.
            if (sustain)
                v.sustained = true;
            else
                v.gate = false;
        }
}

void DivisionSynth::controller (int number, int value) noexcept
{
    value = std::clamp (value, 0, 127);
    switch (number)
    {
        case 11:
            expression = value / 127.0;
            break;
        case 64:
        {
            const bool down = value >= 64;
            if (sustain && !down)
                releaseSustained();
            sustain = down;
            break;
        }
        // Controller 120 silences pipes and room at once, whereas 123 only closes the gates and
        // lets them die away. Both release notes the pedal is holding.
        case 120:
            releaseAll();
            allSoundOff();
            break;
        case 121:
            sustain = false;
            expression = 1.0;
            releaseSustained();
            break;
        case 123:
            releaseAll();
            break;
        default:
            break;
    }
}

void DivisionSynth::allSoundOff() noexcept
{
    for (auto& v : voices)
        freeVoice (v);
    room.clear();
    // The swell box would otherwise leak its last few samples.
    swellStateLeft = swellStateRight = 0.0f;
}

void DivisionSynth::reset() noexcept
{
    sustain = false;
    expression = 1.0;
    releaseSustained();
    for (auto& v : voices)
        freeVoice (v);
    room.clear();
    swellStateLeft = swellStateRight = 0.0f;
    // Wind rests at 1. Brightness and swell jump to their targets instead of gliding there, so
    // expression has to be restored before swell is computed.
    wind = 1.0;
    tremulantPhase = 0.0;
    brightness = (float) reg.brightness;
    swell = (float) (reg.swellLevel * expression);
}

PipeVoice& DivisionSynth::pickVoice (int note) noexcept
{
    // A note already in use keeps its voice, even while releasing, so its pipes carry on without a
    // break and no note occupies two voices.
    for (auto& v : voices)
        if (v.active && v.note == note)
            return v;

    // Fractions are dropped, so 8.9 allows 8 voices. Lowering the limit does not cut sounding
    // voices; the next new note steals one instead.
    const int polyphony = (int) std::clamp (std::trunc (reg.polyphony), 1.0, (double) voiceCount);
    int activeCount = 0;
    for (const auto& v : voices)
        activeCount += v.active ? 1 : 0;

    if (activeCount < polyphony)
        for (auto& v : voices)
            if (!v.active)
                return v;

    // Steal the oldest released voice, else the oldest of all.
    PipeVoice* oldestReleased = nullptr;
    PipeVoice* oldest = nullptr;
    for (auto& v : voices)
    {
        if (!v.active)
            continue;
        if (oldest == nullptr || v.serial < oldest->serial)
            oldest = &v;
        // Serials grow with each note-on, so the lowest means struck earliest, not released
        // earliest. Notes held by the pedal still have an open gate and count as held.
        if (!v.gate && (oldestReleased == nullptr || v.serial < oldestReleased->serial))
            oldestReleased = &v;
    }

    auto* victim = oldestReleased != nullptr ? oldestReleased : oldest;
    if (victim == nullptr) // polyphony above the voices in use can always find a free one
        victim = &voices[0];
    freeVoice (*victim);
    return *victim;
}

void DivisionSynth::freeVoice (PipeVoice& v) noexcept
{
    v.note = -1;
    v.gate = v.sustained = v.active = false;
    for (auto& r : v.ranks)
        r.clear();
}

// Tunes all ranks, including those of silent stops, so that a stop drawn later under a held key
// can speak at the right pitch.
void DivisionSynth::startPipes (PipeVoice& v) noexcept
{
    const int key = std::clamp ((int) v.note, 12, 120);
    const double unison = reg.pitchOfA * std::exp2 ((key - 69) / 12.0);

    for (int s = 0; s < stopCount; ++s)
    {
        const auto& stop = stopTable[(std::size_t) s];
        const double ceiling = s == mixtureStop ? 4200.0 : 9000.0;
        for (int r = 0; r < stop.rankCount; ++r)
        {
            auto& pipe = v.ranks[(std::size_t) rankMap[(std::size_t) s][(std::size_t) r]];

            // High ranks break back by octaves.
            double f = stop.ratios[(std::size_t) r] * unison;
            // In the mixture, 10000 Hz falls to 5000 and then to 2500, the first value not above
            // 4200.
            while (f > ceiling)
                f *= 0.5;

            // The hash leaves out the voice, so a given key, stop and rank is detuned alike
            // whichever voice plays it. The low 16 bits map to -1..1, at most 3 cents either way
            // when detune is 1; the high 16 bits give a starting phase from 0 to just under 1.
            const auto h =
                hashInt ((std::uint32_t) key * 131u + (std::uint32_t) s * 17u + 3u + (std::uint32_t) r * 7u);
            const double cents = ((h & 0xffffu) / 32767.5 - 1.0) * 3.0 * reg.detune;
            // Moving the phase of a sounding pipe would click.
            if (!pipe.sounding)
                pipe.phase = (h >> 16) / 65536.0;
            pipe.tune (f * std::exp2 (cents / 1200.0), rate, brightness);
        }
    }
}

void DivisionSynth::releaseAll() noexcept
{
    // The voices stay active; renderBlock frees them once their pipes have faded.
    for (auto& v : voices)
        v.gate = v.sustained = false;
}

void DivisionSynth::releaseSustained() noexcept
{
    for (auto& v : voices)
        if (v.sustained)
            v.gate = v.sustained = false;
}

void DivisionSynth::render (float* left, float* right, int count) noexcept
{
    if (left == nullptr || right == nullptr || count <= 0)
        return;

    if (!rateValid)
    {
        std::fill (left, left + count, 0.0f);
        std::fill (right, right + count, 0.0f);
        return;
    }

    for (int done = 0; done < count;)
    {
        const int n = std::min (blockSize, count - done);
        renderBlock (left + done, right + done, n);
        done += n;
    }
}

void DivisionSynth::renderBlock (float* left, float* right, int count) noexcept
{
    const double r = rate;
    const double cr = r / blockSize;

    // Brightness follows the registration.
    brightness += (float) (smoothing (0.05, cr) * (reg.brightness - brightness));

    // The more pipes speak, the lower the wind.
    double load = 0.0;
    // Each pipe counts by its envelope divided by the root of its ratio, so a rank of ratio 4
    // draws half the wind of one of ratio 1.
    for (const auto& v : voices)
        if (v.active)
            for (const auto& pipe : v.ranks)
                if (pipe.sounding)
                    load += pipe.envelope
                            / std::sqrt (
                                stopTable[(std::size_t) pipe.stopIndex].ratios[(std::size_t) pipe.rankIndex]);
    const double instability = reg.windInstability;
    // The wind sags by at most a tenth at instability 1. A load of 30 gives a target of about
    // 0.937, approached with a time constant of 0.08 s.
    wind += smoothing (0.08, cr) * (1.0 - 0.1 * instability * (1.0 - std::exp (-load / 30.0)) - wind);

    windNoiseValue += (bipolar (xorshiftStep (windRandom)) - windNoiseValue) * windNoiseCoeff;

    tremulantPhase += reg.tremulantRate / cr;
    // One subtraction is enough while the tremulant rate stays below the control rate.
    if (tremulantPhase >= 1.0)
        tremulantPhase -= 1.0;

    const double windGain = (1.0 + std::sin (twoPi * tremulantPhase) * reg.tremulantDepth * 0.16) * wind
                            * (1.0 + windNoiseValue * instability * 0.25);
    // Pitch follows wind at 30 cents per unit of gain: a windGain of 0.9 lowers it by 3 cents, a
    // factor of about 0.9983.
    const double pitchFactor = std::exp2 ((windGain - 1.0) * 30.0 / 1200.0);

    // Swell box: expression opens it, a closed box is darker and softer.
    swell += (float) (smoothing (0.03, cr) * (reg.swellLevel * expression - swell));
    const double opening = std::clamp ((double) swell, 0.0, 1.0);
    // The cutoff runs from 500 Hz with the box closed to about 19.7 kHz fully open, held below
    // half the sample rate.
    const auto swellCoeff =
        (float) (1.0 - std::exp (-twoPi * std::min (0.49 * r, 500.0 * std::exp2 (5.3 * opening)) / r));
    swellCoeffLeft = swellCoeffRight = swellCoeff;
    // A closed box still passes 0.18 of the level; an open one passes 1.
    const auto swellGain = (float) (std::pow (opening, 1.3) * 0.82 + 0.18);

    // Shared by all pipes in the block; only target is rewritten for each pipe.
    PipeDrive drive;
    drive.windGain = (float) windGain;
    drive.windNoise = (float) reg.windNoise;
    drive.chiff = (float) reg.chiff;
    drive.flueDrive = 0.6f + 1.2f * brightness;
    // Attack and release are applied per sample, so they use the full rate: 4 ms at 48000 gives
    // about 0.0052. The level coefficient below is stepped once per block and uses the control
    // rate.
    drive.attack = (float) smoothing (0.004, r);
    drive.release = (float) smoothing (reg.releaseTime, r);
    const auto levelCoeff = (float) smoothing (0.02, cr);
    const float levelScale = 0.7f + 0.6f * brightness;

    std::fill (sumLeft.begin(), sumLeft.begin() + count, 0.0f);
    std::fill (sumRight.begin(), sumRight.begin() + count, 0.0f);

    for (auto& v : voices)
    {
        if (!v.active)
            continue;

        std::fill (voiceBuffer.begin(), voiceBuffer.begin() + count, 0.0f);
        bool anySounding = false;

        for (auto& pipe : v.ranks)
        {
            const auto& stop = stopTable[(std::size_t) pipe.stopIndex];
            const auto s = (float) reg.stopLevels[(std::size_t) pipe.stopIndex];

            // A target of zero releases the pipe, whether the key was let go or the stop pushed in
            // under a held key.
            float target = 0.0f;
            if (v.gate && s > 0.0005f)
            {
                target = v.velocityGain;
                if (target > 0.0f)
                {
                    if (!pipe.sounding)
                        pipe.start();
                    else if (pipe.envelope < 0.05f && pipe.chiffEnvelope < 0.05f)
                        pipe.chiffEnvelope = 1.0f; // a pipe speaking again after dying away
                }
            }

            if (!pipe.sounding)
                continue;

            // Stops with several ranks are scaled down by 1.7 to offset their summed pipes. The
            // level then glides over about 20 ms, so that moving a stop does not click.
            const float stopLevel = s * stop.loudness / (stop.rankCount > 1 ? 1.7f : 1.0f) * levelScale;
            pipe.level += levelCoeff * (stopLevel - pipe.level);
            pipe.setPitch (pitchFactor, r, brightness);

            drive.target = target;
            pipe.renderAdding (drive, voiceBuffer.data(), count);

            // The target must be zero as well, because a pipe that has only just started also has
            // a tiny envelope.
            if (target == 0.0f && pipe.envelope < 0.0001f && pipe.peak < 0.00002f)
            {
                pipe.sounding = false;
                pipe.envelope = 0.0f;
            }
            anySounding = anySounding || pipe.sounding;
        }

        for (int i = 0; i < count; ++i)
        {
            sumLeft[(std::size_t) i] += voiceBuffer[(std::size_t) i] * v.panLeft;
            sumRight[(std::size_t) i] += voiceBuffer[(std::size_t) i] * v.panRight;
        }

        // A held key keeps its voice even when no pipe sounds, so that drawing a stop later can
        // still make it speak.
        if (!anySounding && !v.gate)
        {
            v.active = false;
            v.note = -1;
        }
    }

    const double size = reg.reverbSize;
    // The second argument grows with the square of the size, from 1.2 at size 0 to 7.7 at size 1.
    room.setParameters (size, 6.5 * size * size + 1.2, reg.reverbDamping);

    const auto mix = (float) reg.reverbMix;
    // At full mix the dry share is still 0.5, against a wet share of 1.4.
    const float dryShare = 1.0f - 0.5f * mix;
    const float wetShare = 1.4f * mix;
    // Converts decibels to a linear factor, with 0 dB giving 0.16 to leave headroom for many pipes
    // at once.
    const auto outputGain = (float) (std::pow (10.0, reg.outputGainDb / 20.0) * 0.16);

    for (int i = 0; i < count; ++i)
    {
        swellStateLeft += (sumLeft[(std::size_t) i] - swellStateLeft) * swellCoeffLeft;
        swellStateRight += (sumRight[(std::size_t) i] - swellStateRight) * swellCoeffRight;
        const float dryLeft = swellStateLeft * swellGain;
        const float dryRight = swellStateRight * swellGain;
        // The room is fed after the swell box, so closing the box quietens the reverberation too.
        const auto [wetLeft, wetRight] = room.process (dryLeft, dryRight);
        left[i] = softClip ((dryLeft * dryShare + wetLeft * wetShare) * outputGain);
        right[i] = softClip ((dryRight * dryShare + wetRight * wetShare) * outputGain);
    }
}
} // namespace mv::organ
