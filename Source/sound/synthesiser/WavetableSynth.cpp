/*
 * Turns note and controller events into stereo audio from a fixed set of voices. Event handlers
 * choose a voice and set its pitch target, gate and envelopes. render cuts each request at
 * control-period boundaries, recomputes the active voices' targets at the start of a period, mixes
 * those voices sample by sample, then applies the effects and master gain. Tuning, modulation and
 * filter settings are worked out per control period, and the sample loop steps towards them.
 * prepare has to come before render, because the control calculations divide by the sample rate.
 */
#include "sound/synthesiser/WavetableSynth.h"

#include <algorithm>
#include <cmath>

namespace vesk::sarnel
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sqrt2 = 1.41421356237309504880;

int rounded (double v) { return (int) std::lround (v); }

double clampUnit (double v) { return std::clamp (v, 0.0, 1.0); }

/** 0 when the read stays at or below one sample in 2048 per cycle, else the level whose
        highest harmonic stays under half the sample rate. */
int32_t mipLevelFor (double increment)
{
    // Also keeps a zero increment away from log2. Above the limit, 0.01 cycles per sample gives
    // log2 (20.48) = 4.36 and so level 5; 0.49 gives level 10.
    if (increment <= 1.0 / 2048.0)
        return 0;
    return std::clamp ((int32_t) std::ceil (std::log2 (2048.0 * increment)), 0, 10);
}

/** Linear read of one level at phase r (0..1); the guard sample spares the wrap. */
float readLevel (const float* samples, int length, double r)
{
    const double position = r * length;
    int i = (int) position;
    const float u = (float) (position - i);
    // A warped phase can round up to exactly 1, which gives i = length; the mask turns that into
    // sample 0. This needs a power-of-two length.
    i &= length - 1;
    return samples[i] + (samples[i + 1] - samples[i]) * u;
}

double fraction (double x)
{
    // For a tiny negative x the subtraction rounds to exactly 1.0, which would lie outside the
    // 0..1 phase range, hence the test below.
    const double f = x - std::floor (x);
    return f >= 1.0 ? 0.0 : f;
}

/** One trapezoidal state-variable stage; ic holds its two integrator states. */
struct SvfOut
{
    float low, band, high;
};

SvfOut svf (float x, float g, float k, float* ic)
{
    // Solves the feedback loop for the current sample, so there is no delay in the loop. g is the
    // tangent-warped cutoff and k the damping: a smaller k means more resonance.
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float d = x - ic[1];
    const float band = a1 * ic[0] + a2 * d;
    const float low = ic[1] + a2 * ic[0] + a3 * d;
    ic[0] = 2.0f * band - ic[0];
    ic[1] = 2.0f * low - ic[1];
    return { low, band, x - k * band - low };
}

float filterSample (float x, int mode, float g, float k, float* states)
{
    // The 24 dB modes run two stages in series. The first has fixed damping of sqrt (2) and uses
    // states[0..1]; only the second takes the resonance and uses states[2..3]. Each channel
    // therefore needs four floats of its own.
    switch (static_cast<FilterMode> (mode))
    {
        case FilterMode::lowPass24:
            return svf (svf (x, g, (float) sqrt2, states).low, g, k, states + 2).low;
        case FilterMode::highPass24:
            return svf (svf (x, g, (float) sqrt2, states).high, g, k, states + 2).high;
        case FilterMode::bandPass:
            // At the centre frequency the band output has gain 1 / k, so multiplying by k holds
            // the peak at 1 whatever the resonance.
            return k * svf (x, g, k, states).band;
        case FilterMode::highPass12:
            return svf (x, g, k, states).high;
        case FilterMode::notch:
        {
            const auto o = svf (x, g, k, states);
            return o.low + o.high;
        }
        case FilterMode::peak:
        {
            const auto o = svf (x, g, k, states);
            return o.low - o.high;
        }
        case FilterMode::lowPass12:
        default:
            return svf (x, g, k, states).low;
    }
}

// Modulation destinations of each oscillator, in the order of the destination list.
struct OscDestinations
{
    int position, pitch, warp, level, detune, pan;
};
constexpr OscDestinations oscDestinations[2] = { { 1, 2, 3, 4, 5, 6 }, { 7, 8, 9, 10, 11, 12 } };

constexpr int subFrames[3] = { 0, 16, 47 }; // "Basic" sine, just past the triangle, nearly a square
} // namespace

//==============================================================================
void Synth::Envelope::advance()
{
    switch (stage)
    {
        case attack:
            level += attackIncrement;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = decay;
            }
            break;
        case decay:
            // The gap to the sustain level shrinks by a constant factor per sample, so the fall is
            // exponential; the small threshold ends a curve that would otherwise only approach its
            // target.
            level = sustainLevel + (level - sustainLevel) * decayCoefficient;
            if (std::abs (level - sustainLevel) < 0.0001f)
                stage = sustain;
            break;
        case sustain:
            // Keeps following sustainLevel, so a preset change during a held note glides in. With
            // a sustain of zero the stage goes idle, which frees the voice even while the key is
            // down.
            level = sustainLevel + 0.999f * (level - sustainLevel);
            if (sustainLevel < 0.00001f && level < 0.00001f)
            {
                stage = idle;
                level = 0.0f;
            }
            break;
        case release:
            // From full level, reaching 0.00001 takes ln (100000) / 4.6 = 2.5 times the release
            // time, so a voice stays active that much longer than its setting.
            level *= releaseCoefficient;
            if (level < 0.00001f)
            {
                stage = idle;
                level = 0.0f;
            }
            break;
        default:
            break;
    }
}

//==============================================================================
Synth::Synth()
    : bank (&WavetableBank::instance())
    , preset (defaultPreset())
{
}

void Synth::prepare (double rate)
{
    sampleRate = (float) rate;
    effects.prepare (sampleRate);
    reset();
}

void Synth::reset()
{
    // The preset, tempo, mod wheel, free LFOs, random state and last played note are left as they
    // are.
    voices.fill (Voice{});
    effects.clear();
    stackCount = 0;
    controlPhase = 0;
    sustain = false;
    pitchBend = 0.0f;
    // A negative gain marks "not set yet": the next render jumps straight to the target instead of
    // fading in from an old value.
    masterGain = -1.0f;
    keyDown.fill (false);
}

uint32_t Synth::nextRandom()
{
    // Shift-and-xor generator: a state of zero would produce zero for ever, so randomState has to
    // start non-zero.
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return randomState;
}

float Synth::nextRandomBipolar() { return (float) (2.0 * (nextRandom() / 4294967296.0) - 1.0); }

void Synth::removeFromStack (int note)
{
    for (int i = 0; i < stackCount; ++i)
        if (noteStack[(size_t) i] == note)
        {
            // Closes the gap and keeps the order of pressing, which noteOff relies on to find the
            // most recent key. A note is in the stack at most once, since noteOn removes it before
            // pushing it.
            std::copy (noteStack.begin() + i + 1, noteStack.begin() + stackCount, noteStack.begin() + i);
            --stackCount;
            return;
        }
}

//==============================================================================
void Synth::noteOn (int note, float velocity)
{
    if (note < 0 || note > 127)
        return;
    // Written as a negated comparison so that a NaN velocity also lands here; a note-on with
    // velocity 0 counts as a note-off.
    if (!(velocity > 0.0f))
    {
        noteOff (note);
        return;
    }

    keyDown[(size_t) note] = true;
    removeFromStack (note);
    // With a full stack the note still sounds, but releasing a later key cannot return to it.
    if (stackCount < (int) noteStack.size())
        noteStack[(size_t) stackCount++] = note;

    const int mode = (int) preset[param::voiceMode];
    auto& first = voices[0];

    if (mode == (int) VoiceMode::mono)
    {
        startVoice (first, note, velocity);
    }
    else if (mode == (int) VoiceMode::legato)
    {
        // More than one key held and the voice still gated: only the pitch target moves, so the
        // envelopes, velocity and per-note random value carry on. A note caught by the pedal alone
        // leaves stackCount at 1 and gets a full start.
        if (stackCount > 1 && first.active && first.gate)
        {
            first.note = note;
            first.targetPitch = note;
        }
        else
        {
            startVoice (first, note, velocity);
        }
    }
    else
    {
        // Limits the choice of voice only. Voices beyond a lowered polyphony keep sounding until
        // they end, which is why noteOff searches all of them.
        const int n = std::clamp ((int) preset[param::voicePolyphony], 1, voiceCount);
        Voice* chosen = nullptr;
        // A voice already on this note is reused first, even while releasing, so repeating a key
        // does not stack copies of it.
        for (int i = 0; i < n && chosen == nullptr; ++i)
            if (voices[(size_t) i].active && voices[(size_t) i].note == note)
                chosen = &voices[(size_t) i];
        for (int i = 0; i < n && chosen == nullptr; ++i)
            if (!voices[(size_t) i].active)
                chosen = &voices[(size_t) i];

        if (chosen == nullptr)
        {
            // Steal the quietest released voice, else the oldest one.
            for (int i = 0; i < n; ++i)
            {
                auto& v = voices[(size_t) i];
                if (!v.gate && (chosen == nullptr || v.env1.level < chosen->env1.level))
                    chosen = &v;
            }
            if (chosen == nullptr)
            {
                // Reached only when all n voices are gated; the smallest serial is the earliest
                // start.
                chosen = &voices[0];
                for (int i = 1; i < n; ++i)
                    if (voices[(size_t) i].serial < chosen->serial)
                        chosen = &voices[(size_t) i];
            }
        }
        startVoice (*chosen, note, velocity);
    }

    lastNote = note;
    notePlayed = true;
}

void Synth::startVoice (Voice& v, int note, float velocity)
{
    // Taken before v.active is set below, because it decides whether old state is cleared and
    // whether the update at the end may jump to its targets.
    const bool wasActive = v.active;

    // An idle voice starts its glide from the last played note, an active one from wherever its
    // pitch is now. After 60, an idle voice given 72 starts at 60 and slides up. notePlayed keeps
    // the very first note from gliding.
    if (preset[param::voiceGlide] > 0.0 && notePlayed)
    {
        if (!wasActive)
            v.currentPitch = lastNote;
    }
    else
    {
        v.currentPitch = note;
    }
    v.targetPitch = note;
    v.velocity = velocity;
    v.note = note;
    v.random = nextRandomBipolar();
    v.gate = true;
    v.sustained = false;
    v.serial = ++noteOnCounter;

    // An active voice keeps its phases, filter memory and envelope levels, because zeroing them in
    // mid-sound would make a click.
    if (!wasActive)
    {
        for (int o = 0; o < 2; ++o)
        {
            auto& osc = v.oscillators[(size_t) o];
            const double spread =
                preset[(size_t) param::osc (o == 0 ? param::oscA : param::oscB, param::oscPhaseRandom)];
            for (auto& phase : osc.phases)
                phase = (nextRandom() / 4294967296.0) * spread;
            // A count of zero makes updateVoice treat every unison copy as new. This also covers
            // an oscillator that is off now and switched on later in the note: its increments are
            // set directly, not ramped from old ones.
            osc.unison = 0;
            osc.lastOutput = 0.0f;
        }
        v.subPhase = 0.0;
        v.noiseState = 0.0f;
        v.filterState.fill (0.0f);
        v.env1.level = 0.0f;
        v.env2.level = 0.0f;
    }

    for (int l = 0; l < 2; ++l)
        if (rounded (preset[(size_t) (param::lfo1Mode + l * param::lfo2Offset)]) == (int) LfoMode::retrigger)
        {
            auto& lfo = v.lfos[(size_t) l];
            // The smooth shape eases from previousValue to value over a cycle, so after a restart
            // it begins at the old value and heads for the new one.
            lfo.previousValue = lfo.value;
            lfo.phase = 0.0;
            lfo.value = nextRandomBipolar();
        }

    v.env1.start();
    v.env2.start();
    v.active = true;
    // Gives the voice valid increments, gains and filter settings before its first sample, without
    // waiting for the next control tick.
    updateVoice (v, !wasActive);
}

void Synth::releaseVoice (Voice& v)
{
    v.gate = false;
    v.sustained = false;
    v.env1.letGo();
    v.env2.letGo();
}

void Synth::noteOff (int note)
{
    if (note < 0 || note > 127)
        return;

    keyDown[(size_t) note] = false;
    removeFromStack (note);

    const int mode = (int) preset[param::voiceMode];
    if (mode == (int) VoiceMode::mono || mode == (int) VoiceMode::legato)
    {
        auto& v = voices[0];
        // Letting go of a key that is held but not sounding only takes it off the stack.
        if (!v.active || v.note != note)
            return;

        // Holding 60, then 64, and releasing 64 leaves 60 on the stack: the voice moves back to it
        // through targetPitch, so glide applies. Mono restarts the envelopes, legato lets them
        // run. The pedal matters only once no key is left.
        if (stackCount > 0)
        {
            // Back to the most recent note still held.
            v.note = noteStack[(size_t) stackCount - 1];
            v.targetPitch = v.note;
            if (mode == (int) VoiceMode::mono)
            {
                v.env1.start();
                v.env2.start();
            }
        }
        else if (sustain)
        {
            v.sustained = true;
        }
        else
        {
            releaseVoice (v);
        }
        return;
    }

    for (auto& v : voices)
        if (v.active && v.gate && v.note == note)
        {
            // The gate stays on under the pedal, so the voice holds its envelopes and is not taken
            // for a released one when a voice has to be stolen.
            if (sustain)
                v.sustained = true;
            else
                releaseVoice (v);
        }
}

void Synth::controller (int number, int value)
{
    switch (number)
    {
        case 1:
            modWheel = (float) value / 127.0f;
            break;
        case 64:
            sustain = value >= 64;
            // A pedal release ends only the voices whose note-off arrived while it was down, and
            // not those whose key is down again. The index is valid because noteOn admits only
            // notes 0..127.
            if (!sustain)
                for (auto& v : voices)
                    if (v.sustained && !keyDown[(size_t) v.note])
                        releaseVoice (v);
            break;
        case 120:
            allSoundOff();
            break;
        case 123:
            releaseAll();
            break;
        default:
            break;
    }
}

void Synth::releaseAll()
{
    // Voices fade through their release stage here and the pedal is ignored, whereas allSoundOff
    // stops them at once and clears the effects.
    stackCount = 0;
    keyDown.fill (false);
    for (auto& v : voices)
        if (v.active)
            releaseVoice (v);
}

void Synth::allSoundOff()
{
    for (auto& v : voices)
    {
        v.active = v.gate = v.sustained = false;
        v.env1.stage = v.env2.stage = Envelope::idle;
    }
    stackCount = 0;
    keyDown.fill (false);
    effects.clear();
}

// Making the voices inactive also sheds bad values: startVoice zeroes the filter, noise and
// envelope state of an inactive voice before using it again.
void Synth::silenceAfterFault() { allSoundOff(); }

//==============================================================================
double Synth::lfoRate (int l) const
{
    const int offset = l * param::lfo2Offset;
    const double beats = lfoSyncBeats (rounded (preset[(size_t) (param::lfo1Sync + offset)]));
    // Result in cycles per second. A sync length of 2 beats at tempo 120 gives 120 / 60 / 2 = 1
    // Hz; a length of zero or less selects the free rate setting.
    return beats > 0.0 ? tempo / 60.0 / beats : preset[(size_t) (param::lfo1Rate + offset)];
}

void Synth::advanceLfo (Lfo& lfo, double increment)
{
    lfo.phase += increment;
    if (lfo.phase >= 1.0)
    {
        // However many cycles one step covers, it draws a single new random value.
        lfo.phase -= std::floor (lfo.phase);
        lfo.previousValue = lfo.value;
        lfo.value = nextRandomBipolar();
    }
}

float Synth::lfoOutput (int l, const Lfo& lfo) const
{
    const double b = lfo.phase;
    switch (static_cast<LfoShape> (rounded (preset[(size_t) (param::lfo1Shape + l * param::lfo2Offset)])))
    {
        case LfoShape::sine:
            return (float) std::sin (2.0 * pi * b);
        case LfoShape::triangle:
            // Starts at 0 and rises, in step with the sine: b = 0.25 gives 1, 0.5 gives 0 and 0.75
            // gives -1.
            return (float) (b < 0.25 ? 4.0 * b : (b < 0.75 ? 2.0 - 4.0 * b : 4.0 * b - 4.0));
        case LfoShape::sawUp:
            return (float) (2.0 * b - 1.0);
        case LfoShape::sawDown:
            return (float) (1.0 - 2.0 * b);
        case LfoShape::square:
            return b < 0.5 ? 1.0f : -1.0f;
        case LfoShape::sampleAndHold:
            return lfo.value;
        case LfoShape::smooth:
            return lfo.previousValue
                   + (lfo.value - lfo.previousValue) * (float) (0.5 - 0.5 * std::cos (pi * b));
        default:
            return 0.0f;
    }
}

void Synth::controlTick()
{
    // The free LFOs are shared by all voices and run even when none is active. They advance first
    // so that every voice updated in this tick reads the same value.
    for (int l = 0; l < 2; ++l)
        advanceLfo (freeLfos[(size_t) l], lfoRate (l) * controlPeriod / sampleRate);

    for (auto& v : voices)
        if (v.active)
            updateVoice (v, false);
}

void Synth::updateVoice (Voice& v, bool fresh)
{
    using namespace param;
    const auto& p = preset;
    const double sr = sampleRate;
    auto at = [&p] (int index) { return p[(size_t) index]; };

    // 1. Glide.
    const double glide = at (voiceGlide);
    // The step depends on elapsed time, not on the number of ticks: after `glide` seconds about
    // 63% of the distance is covered, so a 12-semitone slide has about 4.4 left.
    if (glide > 0.0)
        v.currentPitch += (1.0 - std::exp (-controlPeriod / (glide * sr))) * (v.targetPitch - v.currentPitch);
    else
        v.currentPitch = v.targetPitch;

    // 2. Envelope constants.
    auto setEnvelope = [&] (Envelope& e, int first)
    {
        e.attackIncrement = (float) (1.0 / (std::max (0.0005, at (first)) * sr));
        // exp (-4.6) is about 0.01, so the set time is how long the level takes to close 99% of
        // the gap. The lower limits avoid a division by zero.
        e.decayCoefficient = (float) std::exp (-4.6 / (std::max (0.001, at (first + 1)) * sr));
        e.sustainLevel = (float) at (first + 2);
        e.releaseCoefficient = (float) std::exp (-4.6 / (std::max (0.001, at (first + 3)) * sr));
    };
    setEnvelope (v.env1, env1Attack);
    setEnvelope (v.env2, env2Attack);

    // 3. Modulation sources, in the order of the source list.
    std::array<double, (size_t) ModSource::count> source{};
    source[1] = v.env1.level;
    source[2] = v.env2.level;
    for (int l = 0; l < 2; ++l)
    {
        const bool free = rounded (at (lfo1Mode + l * lfo2Offset)) == (int) LfoMode::free;
        source[(size_t) (3 + l)] = lfoOutput (l, free ? freeLfos[(size_t) l] : v.lfos[(size_t) l]);
    }
    source[5] = v.velocity;
    // Centred on note 60 and full at four octaves: note 84 gives 0.5, and note 12 or below gives
    // -1.
    source[6] = std::clamp ((v.note - 60) / 48.0, -1.0, 1.0);
    source[7] = modWheel;
    source[8] = aftertouch;
    for (int m = 0; m < 4; ++m)
        source[(size_t) (9 + m)] = at (macro1 + m);
    source[13] = v.random;
    source[14] = pitchBend;

    // 4. Matrix.
    std::array<double, (size_t) ModDestination::count> mod{};
    for (int slot = 0; slot < modSlotCount; ++slot)
    {
        const int s = rounded (at (modSource (slot)));
        const int d = rounded (at (modDestination (slot)));
        // Index 0 means an unused slot, and the upper bounds keep a bad preset value from indexing
        // past the arrays. Slots with the same destination add up.
        if (s >= 1 && s <= 14 && d >= 1 && d <= 21)
            mod[(size_t) d] += at (modAmount (slot)) * source[(size_t) s];
    }

    // 5. The voice's own LFOs.
    for (int l = 0; l < 2; ++l)
    {
        // A modulation of 0.5 gives 4 times the rate, 1 gives 16 times and -1 a sixteenth. The
        // LFOs advance after the matrix because their speed comes from it, so the matrix has used
        // their previous output. The shared free LFOs are not affected.
        const double speed = std::exp2 (4.0 * mod[(size_t) ModDestination::lfo1Rate + (size_t) l]);
        advanceLfo (v.lfos[(size_t) l], speed * lfoRate (l) * controlPeriod / sr);
    }

    // 6. Oscillators.
    const double bend = rounded (at (voiceBendRange)) * (double) pitchBend;
    for (int o = 0; o < 2; ++o)
    {
        auto& osc = v.oscillators[(size_t) o];
        const int block = o == 0 ? oscA : oscB;
        const auto& dst = oscDestinations[o];
        auto value = [&] (int offset) { return at (block + offset); };

        osc.on = rounded (value (oscOn)) != 0;
        if (!osc.on)
            continue;

        osc.table = std::clamp (rounded (value (oscTable)), 0, WavetableBank::familyCount - 1);
        osc.warpMode = std::clamp (rounded (value (oscWarpMode)), 0, (int) WarpMode::ring);
        const int n = std::clamp (rounded (value (oscUnison)), 1, maxUnison);
        const double warp = clampUnit (value (oscWarpAmount) + mod[(size_t) dst.warp]);
        const double position = clampUnit (value (oscPosition) + mod[(size_t) dst.position]);
        // Detuned copies add roughly by power, so dividing by sqrt (n) keeps the loudness steady:
        // 4 copies play at half level each.
        const double level = clampUnit (value (oscLevel) + mod[(size_t) dst.level]) / std::sqrt ((double) n);
        const double detune = clampUnit (value (oscDetune) + mod[(size_t) dst.detune]);
        const double pan = std::clamp (value (oscPan) + mod[(size_t) dst.pan], -1.0, 1.0);
        osc.position.moveTo ((float) position, fresh);
        osc.level.moveTo ((float) level, fresh);
        osc.warp.moveTo ((float) warp, fresh);

        // Pitch is a fractional note number with 440 Hz at 69. Note 60 with octave +1 and fine +50
        // gives 72.5; full pitch modulation adds 24 semitones.
        const double pitch = bend + v.currentPitch + 12.0 * rounded (value (oscOctave))
                             + rounded (value (oscSemitone)) + value (oscFine) / 100.0
                             + 24.0 * mod[(size_t) dst.pitch];
        // Sync warp reads the table up to 8 times faster, so the mip level has to be chosen for
        // the stretched rate or the upper harmonics would alias.
        const double stretch = osc.warpMode == (int) WarpMode::sync ? 1.0 + 7.0 * warp : 1.0;
        const double width = value (oscWidth);

        for (int j = 0; j < n; ++j)
        {
            // Spreads the copies evenly over -1..1, for example -1, 0, 1 for three. A single copy
            // sits at 0, which also avoids dividing by n - 1 = 0.
            const double t = n == 1 ? 0.0 : 2.0 * j / (n - 1) - 1.0;
            const double increment =
                std::min (0.49, 440.0 * std::exp2 ((pitch + t * detune * detune - 69.0) / 12.0) / sr);
            // A copy that was not sounding has no earlier increment to ramp from, so it takes the
            // target at once.
            if (fresh || j >= osc.unison)
            {
                osc.increments[(size_t) j] = increment;
                osc.incrementSteps[(size_t) j] = 0.0;
            }
            else
            {
                // Measured from the current increment, not the last target, so rounding errors in
                // the ramp do not build up.
                osc.incrementSteps[(size_t) j] = (increment - osc.increments[(size_t) j]) / controlPeriod;
            }
            osc.mipLevels[(size_t) j] = mipLevelFor (increment * stretch);

            // Constant-power pan: the centre gives sqrt (2) x cos (pi / 4) = 1 on both sides, and
            // a hard pan gives sqrt (2) on one side and 0 on the other.
            const double angle = (std::clamp (t * width + pan, -1.0, 1.0) + 1.0) * pi / 4.0;
            osc.leftGains[(size_t) j] = (float) (sqrt2 * std::cos (angle));
            osc.rightGains[(size_t) j] = (float) (sqrt2 * std::sin (angle));
        }
        // Stored after the loop, which compares j with the previous count to find the new copies.
        osc.unison = n;
    }

    // 7. Sub-oscillator.
    const double subIncrement = std::min (
        0.49, 440.0
                  * std::exp2 ((bend + v.currentPitch - 12.0 * (rounded (at (subOctave)) + 1) - 69.0) / 12.0)
                  / sr);
    if (fresh)
    {
        v.subIncrement = subIncrement;
        v.subIncrementStep = 0.0;
    }
    else
    {
        v.subIncrementStep = (subIncrement - v.subIncrement) / controlPeriod;
    }
    v.subMipLevel = mipLevelFor (subIncrement);
    v.subLevel.moveTo ((float) clampUnit (at (subLevel) + mod[(size_t) ModDestination::subLevel]), fresh);

    // 8. Noise: its colour runs from 200 Hz to 20 kHz.
    v.noiseLevel.moveTo ((float) clampUnit (at (noiseLevel) + mod[(size_t) ModDestination::noiseLevel]),
                         fresh);
    v.noiseCoefficient =
        (float) (1.0 - std::exp (-2.0 * pi * 200.0 * std::pow (100.0, at (noiseColour)) / sr));

    // 9. Filter.
    const double cutoffNote =
        (v.note - 60) * at (filterKeyTrack) + 12.0 * std::log2 (at (filterCutoff) / 440.0) + 69.0
        + at (filterEnvAmount) * 72.0 * v.env2.level + 96.0 * mod[(size_t) ModDestination::cutoff];
    // The upper limit stays clear of half the sample rate, where the tangent below goes to
    // infinity; at 0.45 it is about 6.3.
    const double cutoff = std::clamp (440.0 * std::exp2 ((cutoffNote - 69.0) / 12.0), 16.0, 0.45 * sr);
    const double resonance = clampUnit (at (filterResonance) + mod[(size_t) ModDestination::resonance]);
    const double drive = clampUnit (at (filterDrive) + mod[(size_t) ModDestination::filterDrive]);
    v.filterG.moveTo ((float) std::tan (pi * cutoff / sr), fresh);
    // Damping runs from 2 down to 0.06 and never reaches 0, so full resonance still dies away.
    v.filterK.moveTo ((float) (2.0 * (1.0 - 0.97 * resonance)), fresh);
    v.filterDrive.moveTo ((float) (11.0 * drive * drive + 1.0), fresh);

    // 10. Voice pan.
    const double angle = (std::clamp (mod[(size_t) ModDestination::pan], -1.0, 1.0) + 1.0) * pi / 4.0;
    v.panLeft.moveTo ((float) (sqrt2 * std::cos (angle)), fresh);
    v.panRight.moveTo ((float) (sqrt2 * std::sin (angle)), fresh);

    // 11. Amplitude.
    const double velocityAmount = at (voiceVelocity);
    // With a velocity amount of 0.5, velocity 0.4 gives 0.2 + 1 - 0.5 = 0.7, and 0.42 after the
    // final factor if the amplitude is not modulated.
    const double amplitude = (velocityAmount * v.velocity + 1.0 - velocityAmount)
                             * std::clamp (1.0 + mod[(size_t) ModDestination::amp], 0.0, 2.0) * 0.6;
    v.amplitude.moveTo ((float) amplitude, fresh);
}

//==============================================================================
void Synth::renderVoice (Voice& v, float* left, float* right, int count)
{
    const bool filterOn = rounded (preset[param::filterOn]) != 0;
    const int filterMode = rounded (preset[param::filterMode]);
    // Darker noise loses level in its low-pass, so it gets more gain: 1.5 at colour 0 against 0.5
    // at colour 1.
    const float noiseGain = (float) (1.5 - preset[param::noiseColour]);
    const auto& basic = bank->family ((int) Table::basic);
    const int subFrame = subFrames[std::clamp (rounded (preset[param::subShape]), 0, 2)];

    for (int i = 0; i < count; ++i)
    {
        float voiceLeft = 0.0f, voiceRight = 0.0f;

        for (int o = 0; o < 2; ++o)
        {
            auto& osc = v.oscillators[(size_t) o];
            if (!osc.on)
                continue;

            osc.position.advance();
            osc.level.advance();
            osc.warp.advance();

            const float framePosition = osc.position.value * 63.0f;
            int frame = std::clamp ((int) std::floor (framePosition), 0, 63);
            float x = framePosition - (float) frame;
            // Frame 63 has no successor to blend with, so the top position reads it alone.
            if (frame >= 63)
            {
                frame = 63;
                x = 0.0f;
            }
            const bool blend = x > 0.0f && frame < 63;

            // Oscillator 0 sees the other's output from the previous sample, oscillator 1 sees it
            // from this one. The value is taken before the level, so a modulator turned down to
            // silence still modulates.
            const float other = v.oscillators[(size_t) (1 - o)].lastOutput;
            const double w = osc.warp.value;
            const auto& family = bank->family (osc.table);
            const auto mode = static_cast<WarpMode> (osc.warpMode);

            float sumLeft = 0.0f, sumRight = 0.0f, plain = 0.0f;
            for (int j = 0; j < osc.unison; ++j)
            {
                const double phase = osc.phases[(size_t) j];
                double r = phase;
                switch (mode)
                {
                    case WarpMode::bend:
                    {
                        const double k = 2.0 * phase - 1.0;
                        // Bends the phase around mid-cycle. At w = 0 it is unchanged; at w = 1 the
                        // exponent is 5, so phase 0.75 gives k = 0.5, bent = 0.03125 and r =
                        // 0.516.
                        const double bent = std::pow (std::abs (k), 1.0 + 4.0 * w);
                        r = 0.5 + 0.5 * (k < 0.0 ? -bent : bent);
                        break;
                    }
                    case WarpMode::sync:
                        r = fraction (phase * (1.0 + 7.0 * w));
                        break;
                    case WarpMode::squeeze:
                    {
                        // The first half of the table is read within a share m of the cycle, from
                        // 0.5 down to 0.03. Neither m nor 1 - m reaches 0, so both divisions hold.
                        const double m = 0.5 - 0.47 * w;
                        r = phase < m ? 0.5 * phase / m : 0.5 + 0.5 * (phase - m) / (1.0 - m);
                        break;
                    }
                    case WarpMode::fm:
                        r = fraction (phase + other * 1.5 * w);
                        break;
                    default:
                        break;
                }

                const int level = osc.mipLevels[(size_t) j];
                const int length = WavetableFamily::levelLength (level);
                float value = readLevel (family.level (frame, level), length, r);
                if (blend)
                    value += (readLevel (family.level (frame + 1, level), length, r) - value) * x;

                osc.increments[(size_t) j] += osc.incrementSteps[(size_t) j];
                double next = phase + osc.increments[(size_t) j];
                // One subtraction is enough because increments are capped at 0.49.
                if (next >= 1.0)
                    next -= 1.0;
                osc.phases[(size_t) j] = next;

                sumLeft += value * osc.leftGains[(size_t) j];
                sumRight += value * osc.rightGains[(size_t) j];
                plain += value;
            }

            // The average, not the sum, so modulation depth does not grow with the unison count.
            // The divisor is at least 1, as updateVoice sets it whenever the oscillator is on.
            osc.lastOutput = plain / (float) osc.unison;
            float gain = osc.level.value;
            if (mode == WarpMode::ring)
                gain *= (float) (w * other + 1.0 - w);
            voiceLeft += gain * sumLeft;
            voiceRight += gain * sumRight;
        }

        v.subLevel.advance();
        if (v.subLevel.value > 0.0f)
        {
            const int length = WavetableFamily::levelLength (v.subMipLevel);
            const float s =
                readLevel (basic.level (subFrame, v.subMipLevel), length, v.subPhase) * v.subLevel.value;
            voiceLeft += s;
            voiceRight += s;
        }
        // The phase runs on even when the sub is silent.
        v.subIncrement += v.subIncrementStep;
        v.subPhase += v.subIncrement;
        if (v.subPhase >= 1.0)
            v.subPhase -= 1.0;

        v.noiseLevel.advance();
        if (v.noiseLevel.value > 0.0f)
        {
            v.noiseState += (nextRandomBipolar() - v.noiseState) * v.noiseCoefficient;
            const float n = v.noiseLevel.value * v.noiseState * noiseGain;
            voiceLeft += n;
            voiceRight += n;
        }

        if (filterOn)
        {
            v.filterG.advance();
            v.filterK.advance();
            v.filterDrive.advance();
            const float drive = v.filterDrive.value;
            // Near unity the saturation is skipped altogether. Above it, small signals gain sqrt
            // (drive) overall while the peak is held to 1 / sqrt (drive).
            if (drive > 1.001f)
            {
                const float makeUp = 1.0f / std::sqrt (drive);
                voiceLeft = std::tanh (voiceLeft * drive) * makeUp;
                voiceRight = std::tanh (voiceRight * drive) * makeUp;
            }
            const float g = v.filterG.value, k = v.filterK.value;
            voiceLeft = filterSample (voiceLeft, filterMode, g, k, v.filterState.data());
            voiceRight = filterSample (voiceRight, filterMode, g, k, v.filterState.data() + 4);
        }

        v.env1.advance();
        v.env2.advance();

        v.amplitude.advance();
        v.panLeft.advance();
        v.panRight.advance();
        const float gain = v.amplitude.value * v.env1.level;
        left[i] += v.panLeft.value * voiceLeft * gain;
        right[i] += v.panRight.value * voiceRight * gain;
    }

    // Only the first envelope scales the output, so it alone decides when the voice ends. Going
    // idle sets its level to 0, so the rest of the piece is already silent.
    if (v.env1.stage == Envelope::idle)
        v.active = false;
}

//==============================================================================
void Synth::render (float* left, float* right, int count)
{
    std::fill (left, left + count, 0.0f);
    std::fill (right, right + count, 0.0f);

    for (int done = 0; done < count;)
    {
        if (controlPhase == 0)
            controlTick();
        // Ends each piece at the next control boundary or the end of the request, and controlPhase
        // carries the remainder over, so ticks keep their spacing whatever the block size.
        const int piece = std::min (controlPeriod - controlPhase, count - done);
        for (auto& v : voices)
            if (v.active)
                renderVoice (v, left + done, right + done, piece);
        controlPhase = (controlPhase + piece) % controlPeriod;
        done += piece;
    }

    // Runs even with no active voice, so effect tails can ring out.
    effects.process (left, right, count, EffectSettings::fromPreset (preset, tempo));

    const float target = (float) std::pow (10.0, preset[param::masterVolume] / 20.0);
    if (masterGain < 0.0f)
        masterGain = target;

    bool faulted = false;
    for (int i = 0; i < count; ++i)
    {
        // Closes 0.2% of the gap per sample, a time constant of about 500 samples, so volume
        // changes do not step.
        masterGain += (target - masterGain) * 0.002f;
        left[i] *= masterGain;
        right[i] *= masterGain;

        if (!std::isfinite (left[i]) || !std::isfinite (right[i]))
        {
            left[i] = right[i] = 0.0f;
            faulted = true;
        }
    }

    // The rest of this request is already rendered, so one reset after it is the same as one
    // per bad sample, without clearing the effect lines again and again.
    if (faulted)
        silenceAfterFault();
}
} // namespace vesk::sarnel
