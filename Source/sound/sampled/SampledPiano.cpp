/*
 * Plays a SampleBank through a fixed set of voices. Note and pedal events pick regions, startVoice
 * turns each audible one into a voice, and render interpolates the sample, runs the envelope and
 * adds the result to the output. Banks change in handOver, which fades what sounds, waits over
 * several calls until it has ended and then exchanges atomic pointers with the loader. prepare has
 * to come first, because steps, envelopes and fades are computed from sampleRate. Active voices
 * also publish their position in atomic slots of the attached bank.
 */
#include "SampledPiano.h"
#include "sound/OldestVoice.h"

#include "BankLoader.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
// A pitch ratio beyond this cannot come from a sane bank (eight octaves above the recording at
// the lowest output rate); such a voice is not started rather than read past its sample at once.
constexpr double largestStep = 256.0;
} // namespace

// Silences all voices at once, without a fade. The attached bank and the running clock are kept.
void SampledPiano::prepare (double rate) noexcept
{
    sampleRate = rate;
    for (int i = 0; i < totalVoices; ++i)
    {
        voices[(size_t) i].active = false;
        setIdle (i);
    }
    keyDown.fill (false);
    sustainDown = false;
}

// A linear congruential generator, whose low bits are the weakest and are dropped. With a 32-bit
// state the result runs from 0 up to but not including 1, which suits the half-open test against
// randomLow and randomHigh.
double SampledPiano::nextRandom() noexcept
{
    randomState = randomState * 1664525u + 1013904223u;
    return (double) (randomState >> 8) * (1.0 / 16777216.0);
}

// -1 marks a slot as unused; voices from voiceSlotCount up have none. This has to run while the
// voice's own bank is still attached, since the slots belong to the bank.
void SampledPiano::setIdle (int index) noexcept
{
    if (attached != nullptr && index < SampleBank::voiceSlotCount)
        attached->voiceSlots[(size_t) index].sampleIndex.store (-1, std::memory_order_relaxed);
}

void SampledPiano::publish (const SampledVoice& v, int index) noexcept
{
    if (attached == nullptr || index >= SampleBank::voiceSlotCount)
        return;
    auto& slot = attached->voiceSlots[(size_t) index];
    slot.position.store ((uint64_t) std::max (0.0, std::floor (v.position)), std::memory_order_relaxed);
    slot.loopStart.store (v.looping ? v.loopStart : 0, std::memory_order_relaxed);
    slot.loopEnd.store (v.looping ? v.loopEnd : 0, std::memory_order_relaxed);
    // Compared before the store below overwrites the old index. render publishes once per block,
    // and without this test each block would report a new start.
    const bool starts = slot.sampleIndex.load (std::memory_order_relaxed) != v.sample;
    slot.sampleIndex.store (v.sample, std::memory_order_relaxed);
    if (starts)
        attached->voiceStarted();
}

void SampledPiano::finish (SampledVoice& v, int index) noexcept
{
    v.active = false;
    setIdle (index);
}

// Fading voices count as well; handOver relies on that to wait until they have ended.
int SampledPiano::activeVoices() const noexcept
{
    return (int) std::count_if (voices.begin(), voices.end(),
                                [] (const SampledVoice& v) { return v.active; });
}

// Returns a free playable voice, or else takes the oldest releasing one, or the oldest of all. The
// sound taken is copied to one of the extra voices from playableVoices up and fades out there, so
// that it does not break off with a click.
int SampledPiano::allocate() noexcept
{
    for (int i = 0; i < playableVoices; ++i)
        if (!voices[(size_t) i].active)
            return i;

    auto oldestWhere = [this] (auto&& condition)
    { return oldestVoiceWhere (voices, playableVoices, condition); };
    int chosen = oldestWhere ([] (const SampledVoice& v) { return v.stage == SampledVoice::releaseStage; });
    if (chosen < 0)
        chosen = oldestWhere ([] (const SampledVoice&) { return true; });

    // If no extra voice is free, slot stays on the first, and the sound fading there is cut off.
    int slot = playableVoices;
    for (int i = playableVoices; i < totalVoices; ++i)
    {
        if (!voices[(size_t) i].active)
        {
            slot = i;
            break;
        }
    }
    // Clearing the slot first lets publish see a new start even when the old and the new sound use
    // the same sample.
    if (voices[(size_t) slot].active)
        setIdle (slot);

    auto& copy = voices[(size_t) slot];
    copy = voices[(size_t) chosen];
    copy.fading = true;
    // An 8 ms fade: 384 steps at 48000 Hz. The floor keeps a step from exceeding 1.
    copy.fadeStep = (float) (1.0 / std::max (0.008 * sampleRate, 1.0));
    publish (copy, slot);
    voices[(size_t) chosen].active = false;
    return chosen;
}

// Level and pitch are worked out before a voice is taken, so a region that would be inaudible or
// out of range never displaces a sounding one. A bank must be attached. A note of -1 stands for a
// sound without a key.
void SampledPiano::startVoice (const SampleBank::Region& region, int note, int levelVelocity,
                               int fadeVelocity, double gainFactor) noexcept
{
    const auto& bank = *attached;
    const auto& sample = bank.samples[(size_t) region.sample];

    double fade = 1.0;
    const double l = fadeVelocity;
    // The square root keeps the summed power steady where two layers cross: halfway both give
    // 0.707, whose squares add up to 1. With a fade-in from 40 to 60, a velocity of 45 gives
    // sqrt(5/20) = 0.5. Comparing the limits first avoids a division by zero.
    if (region.fadeInLow < region.fadeInHigh && l < region.fadeInHigh)
        fade = std::sqrt (
            std::clamp ((l - region.fadeInLow) / (region.fadeInHigh - region.fadeInLow), 0.0, 1.0));
    if (region.fadeOutLow < region.fadeOutHigh && l > region.fadeOutLow)
        fade *= std::sqrt (
            std::clamp ((region.fadeOutHigh - l) / (region.fadeOutHigh - region.fadeOutLow), 0.0, 1.0));

    double level = region.velocityGain (levelVelocity, parameters.dynamicRange / 34.0) * bank.levelGain
                   * region.gain * fade * gainFactor;
    // releaseDecay is in decibels per second held, so the release sound of a long note is softer:
    // 3 dB over 4 seconds makes -12 dB, a factor of about 0.25.
    if (region.trigger == SampleBank::releaseTrigger && region.releaseDecay > 0.0f && note >= 0)
        level *= std::pow (10.0, -(seconds - noteOnTime[(size_t) note]) * region.releaseDecay / 20.0);
    // The level multiplies raw 16-bit values: what must stay audible is the level at full scale.
    if (!(level * 32768.0 >= 1e-5))
        return;

    const double keyed = note < 0 ? 0.0 : (note - region.keyCentre) * region.keyTracking / 100.0;
    // Tuning is in cents, keyed in semitones. Note 72 with centre 60 and tracking 100 gives a
    // ratio of 2; a 44100 Hz sample played at 48000 Hz then advances 2 * 0.91875 = 1.8375 frames
    // per output sample.
    const double step =
        std::pow (2.0, ((region.tune + parameters.tuning) / 100.0 + keyed) / 12.0) * sample.rate / sampleRate;
    if (!std::isfinite (step) || step > largestStep || step < 0.0)
        return;

    const int index = allocate();
    auto& v = voices[(size_t) index];
    // allocate may return a voice with old contents, whose fade and timers must not carry over.
    v = {};
    v.active = true;
    v.note = note;
    v.sample = region.sample;
    v.trigger = region.trigger;
    v.age = ++voiceCounter;
    v.step = step;
    v.position = (double) std::min (region.startOffset, sample.length);
    v.endFrame = region.end > 0 ? std::min ((uint64_t) region.end, sample.length) : sample.length;
    v.looping = region.loop && region.loopEnd > region.loopStart && region.loopEnd <= sample.length;
    v.loopStart = region.loopStart;
    v.loopEnd = region.loopEnd;

    // A balance that only lowers the far side: pan 50 gives 0.5 on the left and 1 on the right,
    // and the centre leaves both at full level.
    const double p = std::clamp (region.pan / 100.0, -1.0, 1.0);
    v.leftGain = (float) (level * std::min (1.0, 1.0 - p));
    v.rightGain = (float) (level * std::min (1.0, 1.0 + p));

    v.attackTime = region.attack;
    v.holdTime = region.hold;
    v.sustainLevel = std::clamp ((double) region.sustain, 0.0, 1.0);
    v.attackIncrement = region.attack > 0.0f ? 1.0 / (region.attack * sampleRate) : 1.0;
    // -6.907755 is the logarithm of 0.001, so the distance to the sustain level shrinks by 60 dB
    // within the decay time. A factor of 0 tells render to jump to the sustain level.
    v.decayFactor = region.decay > 0.0f ? std::exp (-6.907755 / (region.decay * sampleRate)) : 0.0;
    // The level falls by about 90 dB within the release time. The 5 ms floor prevents a division
    // by zero and an abrupt end.
    v.releaseFactor = std::exp (
        -10.36 / (std::max ((double) region.release * parameters.releaseLength, 0.005) * sampleRate));
    if (region.attack > 0.0f)
    {
        v.stage = SampledVoice::attackStage;
        v.value = 0.0;
    }
    else
    {
        v.value = 1.0;
        v.stage = region.hold > 0.0f ? SampledVoice::holdStage : SampledVoice::decayStage;
    }
    publish (v, index);
}

// A velocity of 0 is not taken as a release: it is raised to 1 and strikes the key.
void SampledPiano::noteOn (int note, int velocity, const SampledSoundParameters& p) noexcept
{
    if (attached == nullptr || note < 0 || note > 127)
        return;
    parameters = p;

    for (auto& v : voices)
    {
        if (v.active && v.note == note && v.trigger == SampleBank::attackTrigger && !v.fading)
        {
            // An earlier strike of the same key fades over a quarter second instead of stopping.
            // Once marked as fading, it is passed over by noteOff.
            v.fading = true;
            v.fadeStep = (float) (1.0 / std::max (0.25 * sampleRate, 1.0));
        }
    }

    // A curve setting of 0.5 gives exponent 1 and leaves velocities as they are; 0 gives about
    // 0.57, which lifts velocity 64 to 86.
    const double exponent = std::pow (2.0, (p.velocityCurve - 0.5) * 1.6);
    const int h = std::clamp (
        (int) std::lround (std::pow (std::clamp (velocity, 0, 127) / 127.0, exponent) * 127.0), 1, 127);
    keyVelocity[(size_t) note] = h;
    // Hardness changes which recordings are picked and how they cross, while h still sets the
    // velocity gain. A hardness of 0.75 adds 10 to the layer.
    const int layer = std::clamp (h + (int) std::lround ((p.hardness - 0.5) * 40.0), 1, 127);
    noteOnTime[(size_t) note] = seconds;
    // One draw serves all regions of the strike, so two regions with the ranges 0..0.5 and 0.5..1
    // are alternatives and never sound together.
    const double t = nextRandom();
    const int strike = roundRobin[(size_t) note]++;

    for (int32_t index : attached->attackRegions[(size_t) note])
    {
        const auto& region = attached->regions[(size_t) index];
        // 1 asks for the pedal down, 0 for the pedal up, and other values match both.
        const bool pedalHolds = region.pedalCondition == 1   ? sustainDown
                                : region.pedalCondition == 0 ? !sustainDown
                                                             : true;
        if (layer < region.lowVelocity || layer > region.highVelocity || !pedalHolds || t < region.randomLow
            || t >= region.randomHigh)
            continue;
        // strike counts from 0 and positions from 1: with a length of 3, strikes 0, 1, 2 and 3
        // pick positions 1, 2, 3 and 1.
        if (region.roundRobinLength >= 2 && strike % region.roundRobinLength + 1 != region.roundRobinPosition)
            continue;
        startVoice (region, note, h, layer, 1.0);
    }
    keyDown[(size_t) note] = true;
}

void SampledPiano::noteOff (int note) noexcept
{
    if (note < 0 || note > 127)
        return;
    bool released = false;
    for (auto& v : voices)
    {
        if (v.active && v.note == note && v.trigger == SampleBank::attackTrigger && !v.fading
            && v.stage != SampledVoice::releaseStage)
        {
            v.stage = SampledVoice::releaseStage;
            released = true;
        }
    }
    // A key whose strike has already died away gets no release sound.
    if (!released || attached == nullptr)
        return;

    const double t = nextRandom();
    const int velocity = keyVelocity[(size_t) note];
    for (int32_t index : attached->releaseRegions[(size_t) note])
    {
        const auto& region = attached->regions[(size_t) index];
        const bool pedalHolds = region.pedalCondition == 1   ? sustainDown
                                : region.pedalCondition == 0 ? !sustainDown
                                                             : true;
        if (velocity < region.lowVelocity || velocity > region.highVelocity || !pedalHolds
            || t < region.randomLow || t >= region.randomHigh)
            continue;
        // Release regions do not rotate: of a round robin only position 1 sounds.
        if (region.roundRobinLength >= 2 && region.roundRobinPosition != 1)
            continue;
        // A noise setting of 0.5 leaves the level unchanged; at 0 startVoice returns without
        // taking a voice.
        startVoice (region, note, velocity, velocity, 2.0 * parameters.noise);
    }
}

void SampledPiano::setSustain (bool down, const SampledSoundParameters& p) noexcept
{
    // Repeated messages with the same pedal state end here, so the pedal noise sounds once per
    // change.
    if (down == sustainDown)
        return;
    sustainDown = down;
    parameters = p;

    if (attached != nullptr)
    {
        const double t = nextRandom();
        for (int32_t index : down ? attached->pedalDownRegions : attached->pedalUpRegions)
        {
            const auto& region = attached->regions[(size_t) index];
            if (t >= region.randomLow && t < region.randomHigh)
                startVoice (region, -1, 100, 100, 2.0 * p.noise);
        }
    }

    if (!down)
    {
        for (int note = 0; note < 128; ++note)
        {
            if (keyDown[(size_t) note])
                continue;
            const bool sounding = std::any_of (voices.begin(), voices.end(),
                                               [note] (const SampledVoice& v)
                                               {
                                                   return v.active && v.note == note
                                                          && v.trigger == SampleBank::attackTrigger
                                                          && v.stage != SampledVoice::releaseStage;
                                               });
            if (sounding)
                noteOff (note);
        }
    }
}

// Voices hold sample numbers of the old bank, so none may outlive the change of pointer. Their
// slots are cleared before attached is replaced, as setIdle writes to the attached bank.
void SampledPiano::attach (SampleBank* bank) noexcept
{
    for (int i = 0; i < totalVoices; ++i)
    {
        if (voices[(size_t) i].active)
            setIdle (i);
        voices[(size_t) i].active = false;
    }
    attached = bank;
    keyDown.fill (false);
}

// Meant to be called repeatedly: each call does what is possible now and returns without waiting.
// Models from 3 up need a bank, lower ones release it, and model is -1 while none is in use. The
// fade advances only if render runs between calls.
void SampledPiano::handOver (BankLoader& loader, int m) noexcept
{
    if (m >= 3)
    {
        // exchange returns the previous request, so the loader is woken only when the wanted model
        // changes.
        if (loader.requestedModel.exchange (m) != m)
            loader.wakeUp();
        auto* current = loader.currentBank.load();
        // Nothing is left to do for the model already playing, unless the loader has published
        // another bank for it.
        if (m == model && (current == nullptr || current == attached || loader.publishedModel.load() != m))
            return;
    }
    else if (model < 0)
    {
        return;
    }

    if (model >= 0 && activeVoices() > 0)
    {
        // The fade is set up once. While voices remain, later calls return below, and the bank
        // stays attached because render still reads from it.
        if (!switching)
        {
            for (auto& v : voices)
            {
                if (v.active)
                {
                    v.fading = true;
                    v.fadeStep = (float) (1.0 / std::max (0.03 * sampleRate, 1.0));
                }
            }
            switching = true;
        }
        return;
    }
    switching = false;

    if (m >= 3)
    {
        auto* current = loader.currentBank.load();
        if (loader.publishedModel.load() == m && current != nullptr)
        {
            // The bank is claimed first and looked up again afterwards. Had the loader exchanged
            // it between the first load and the claim, the second look would differ, so only a
            // bank that is still current after the claim gets attached.
            loader.inUseBank.exchange (current);
            if (loader.currentBank.load() == current && loader.publishedModel.load() == m)
            {
                attach (current);
                loader.attachedBank.exchange (current);
                loader.inUseBank.exchange (current);
                model = m;
            }
            else
            {
                // The claim goes back to the bank still attached, and a later call tries again.
                loader.inUseBank.exchange (attached);
            }
        }
    }
    else if (model >= 0)
    {
        // The player lets go of the bank before the two atomics say so; in the reverse order they
        // would report it as released while it was still attached.
        attach (nullptr);
        loader.attachedBank.exchange (nullptr);
        loader.inUseBank.exchange (nullptr);
        model = -1;
    }
}

// Adds to left and right without clearing them, so the caller provides their starting contents.
// Each voice runs through the whole block before the next one.
void SampledPiano::render (float* left, float* right, int n) noexcept
{
    if (attached == nullptr)
        return;
    const auto& bank = *attached;
    const double secondsPerSample = 1.0 / sampleRate;

    for (int index = 0; index < totalVoices; ++index)
    {
        auto& v = voices[(size_t) index];
        if (!v.active)
            continue;
        const size_t s = (size_t) v.sample;

        for (int k = 0; k < n; ++k)
        {
            const double floorPosition = std::floor (v.position);
            const uint64_t i = (uint64_t) floorPosition;
            const double t = v.position - floorPosition;
            // Interpolation reads up to frame i + 2, which must lie before endFrame: with endFrame
            // 100 the last i is 97. Since the test precedes the reads, a very short sample ends
            // without sounding.
            if (i + 2 >= v.endFrame)
            {
                finish (v, index);
                break;
            }

            float l0, r0, l1, r1, l2, r2, l3, r3;
            // The first frame has no predecessor and stands in for it.
            bank.readFrame (s, i == 0 ? 0 : i - 1, l0, r0);
            bank.readFrame (s, i, l1, r1);
            bank.readFrame (s, i + 1, l2, r2);
            bank.readFrame (s, i + 2, l3, r3);

            switch (v.stage)
            {
                case SampledVoice::attackStage:
                    v.value += v.attackIncrement;
                    if (v.value >= 1.0)
                    {
                        v.value = 1.0;
                        v.holdTimer = 0.0;
                        v.stage = v.holdTime > 0.0 ? SampledVoice::holdStage : SampledVoice::decayStage;
                    }
                    break;
                case SampledVoice::holdStage:
                    v.holdTimer += secondsPerSample;
                    if (v.holdTimer >= v.holdTime)
                        v.stage = SampledVoice::decayStage;
                    break;
                case SampledVoice::decayStage:
                    if (v.decayFactor > 0.0)
                    {
                        // Moves a fixed share of the way to the sustain level: with sustain 0.4
                        // and a factor of 0.5, a value of 1 goes to 0.7 and then 0.55.
                        v.value = (v.value - v.sustainLevel) * v.decayFactor + v.sustainLevel;
                        if (v.value - v.sustainLevel < 0.0001)
                        {
                            v.value = v.sustainLevel;
                            v.stage = SampledVoice::sustainStage;
                        }
                        // With a sustain of 0 the voice ends here, which frees it instead of
                        // holding it in silence.
                        if (v.sustainLevel <= 0.0 && v.value < 1e-5)
                            v.stage = SampledVoice::finishedStage;
                    }
                    else
                    {
                        v.value = v.sustainLevel;
                        v.stage = SampledVoice::sustainStage;
                    }
                    break;
                case SampledVoice::releaseStage:
                    // Falls from the value reached so far, so a release during the attack makes no
                    // jump.
                    v.value *= v.releaseFactor;
                    if (v.value < 1e-5)
                        v.stage = SampledVoice::finishedStage;
                    break;
                default:
                    break;
            }

            const double tt = t;
            // A Catmull-Rom cubic through four frames: it gives l1 at t = 0 and l2 at t = 1, and
            // its slopes match between neighbouring stretches, which keeps the joins smooth.
            const double sl = l1
                              + tt
                                    * (0.5 * (l2 - l0)
                                       + tt
                                             * ((l0 - 2.5 * l1 + 2.0 * l2 - 0.5 * l3)
                                                + tt * (1.5 * (l1 - l2) + 0.5 * (l3 - l0))));
            const double sr = r1
                              + tt
                                    * (0.5 * (r2 - r0)
                                       + tt
                                             * ((r0 - 2.5 * r1 + 2.0 * r2 - 0.5 * r3)
                                                + tt * (1.5 * (r1 - r2) + 0.5 * (r3 - r0))));
            const double gain = v.value * v.fadeGain;
            left[k] += (float) (sl * gain * v.leftGain);
            right[k] += (float) (sr * gain * v.rightGain);

            v.position += v.step;
            // Subtracting the loop length keeps the fraction, and with it the pitch: in a loop
            // from 100 to 200, position 200.4 becomes 100.4.
            if (v.looping && v.position >= (double) v.loopEnd)
                v.position -= (double) (v.loopEnd - v.loopStart);

            if (v.fadeStep > 0.0f)
            {
                v.fadeGain -= v.fadeStep;
                if (v.fadeGain <= 0.0f)
                {
                    finish (v, index);
                    break;
                }
            }
            if (v.stage == SampledVoice::finishedStage)
            {
                finish (v, index);
                break;
            }
        }
        // Once per block is enough here, and voices that ended have already cleared their slot in
        // finish.
        if (v.active)
            publish (v, index);
    }
    // The clock moves by whole blocks and stands still while no bank is attached. Only differences
    // from noteOnTime are used.
    seconds += n / sampleRate;
}
} // namespace mv
