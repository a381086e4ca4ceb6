/*
 * Turns MIDI messages into piano sound from two sources, modal voices for models up to 2 and a
 * sampled player for the others, and mixes both through one effect chain. Messages change key and
 * pedal state; render() then works in sub-blocks, filling separate acoustic, electric and
 * resonance-send buses. Tremolo acts on the electric buses alone, and body resonance, room, tilt,
 * DC removal, level and a soft clip follow. prepare() must come first, since it sets the rate and
 * coefficients the rest reads.
 */
#include "PianoEngine.h"

#include "PianoModels.h"
#include "sound/sampled/BankLoader.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
constexpr std::array<double, PianoReverb::lineCount> bodyLines{ 3.1, 4.3, 5.3, 6.7, 7.9, 9.7, 11.3, 13.1 };
constexpr std::array<double, PianoReverb::lineCount> roomLines{
    31.1, 37.9, 43.3, 47.9, 53.1, 61.3, 71.9, 83.3
};

// Leaves the signal alone up to 0.95 and bends it towards 1 above that, with equal slopes at the
// join so there is no kink: 1.0 becomes 0.95 + 0.05 * tanh (1), about 0.988.
double softClip (double y) noexcept
{
    const double magnitude = std::abs (y);
    if (magnitude <= 0.95)
        return y;
    return std::copysign (0.95 + 0.05 * std::tanh ((magnitude - 0.95) / 0.05), y);
}
} // namespace

void PianoDcBlocker::prepare (double rate) noexcept
{
    // Puts the filter's corner near 15 Hz: at a rate of 48000 the coefficient is about 0.998.
    coefficient = 1.0 - 2.0 * M_PI * 15.0 / rate;
    previousIn = previousOut = 0.0;
}

void PianoEngine::prepare (double rate)
{
    // Set before resetBusStates() is called, which reads it.
    sampleRate = rate;
    modalVoices.prepare (rate);
    player.prepare (rate);
    body.prepare (rate, bodyLines, 4000.0);
    roomStage.prepare (rate, roomLines, 5500.0);
    // One-pole low-pass at 700 Hz that splits lows from highs for the tilt: about 0.912 at 48000.
    smootherCoefficient = std::exp (-2.0 * M_PI * std::min (0.45 * rate, 700.0) / rate);
    resetBusStates();
    sustain = sostenuto = soft = false;
}

void PianoEngine::resetBusStates() noexcept
{
    toneLeft = toneRight = 0.0;
    dcLeft.prepare (sampleRate);
    dcRight.prepare (sampleRate);
    tremoloPhase = 0.0;
}

ModalVoiceParameters PianoEngine::modalParameters() const noexcept
{
    ModalVoiceParameters p;
    p.model = params.modelNumber();
    p.tuning = params.tuning;
    p.hardness = params.hardness;
    p.dynamicRange = params.dynamicRange;
    p.velocityCurve = params.velocityCurve;
    p.sustainLength = params.sustainLength;
    p.releaseLength = params.releaseLength;
    p.detune = params.detune;
    p.stretch = params.stretch;
    p.noise = params.noise;
    p.width = params.width;
    p.electricDrive = params.electricDrive;
    p.softPedal = soft;
    return p;
}

SampledSoundParameters PianoEngine::sampledParameters() const noexcept
{
    return { params.tuning,        params.velocityCurve, params.dynamicRange, params.hardness,
             params.releaseLength, params.noise,         params.width };
}

void PianoEngine::handleMessage (uint8_t status, uint8_t data1, uint8_t data2) noexcept
{
    const int kind = status & 0xf0;
    // A note-on with velocity 0 is a note-off in MIDI, hence the test on data2; the mask has
    // already dropped the channel.
    if (kind == 0x90 && data2 > 0)
        noteOn (data1, data2);
    else if (kind == 0x80 || kind == 0x90)
        noteOff (data1);
    else if (kind == 0xb0)
        controller (data1, data2);
}

void PianoEngine::noteOn (int note, int velocity) noexcept
{
    if (note < 21 || note > 108)
        return;
    const int model = params.modelNumber();
    if (model <= 2)
    {
        modalVoices.noteOn (note, velocity / 127.0, modalParameters());
        return;
    }
    // While no bank is attached, or one of another model, the note is dropped rather than played
    // with the wrong sound.
    if (player.bank() != nullptr && player.attachedModel() == model)
        player.noteOn (note, std::clamp (velocity, 1, 127), sampledParameters());
}

void PianoEngine::noteOff (int note) noexcept
{
    // Both sources are told, since the model may have changed while the key was held.
    modalVoices.noteOff (note);
    modalVoices.updateDampers (params.noise, sustain);
    if (player.isKeyDown (note))
    {
        // The key is cleared even when the pedal is down; only the player's note-off is then held
        // back.
        player.clearKey (note);
        if (!player.sustain())
            player.noteOff (note);
    }
}

void PianoEngine::controller (int number, int value) noexcept
{
    const bool down = value >= 64;
    switch (number)
    {
        case 64:
            sustain = down;
            player.setSustain (down, sampledParameters());
            break;
        case 66:
            // Only the move from up to down marks notes, so repeated down values while the pedal
            // is held do not mark again.
            if (!down)
                modalVoices.clearSostenuto();
            else if (!sostenuto)
                modalVoices.markSostenuto();
            sostenuto = down;
            break;
        case 67:
            soft = down;
            break;
        case 120:
            modalVoices.fadeAll();
            break;
        case 121:
            sustain = sostenuto = soft = false;
            modalVoices.clearSostenuto();
            break;
        case 123:
            modalVoices.releaseAllKeys();
            break;
        default:
            return;
    }
    modalVoices.updateDampers (params.noise, sustain);
}

void PianoEngine::render (float* left, float* right, int n) noexcept
{
    for (int pos = 0; pos < n; pos += subBlock)
        renderSubBlock (left + pos, right + pos, std::min (subBlock, n - pos));
}

void PianoEngine::renderSubBlock (float* left, float* right, int n) noexcept
{
    n = std::clamp (n, 0, subBlock);
    for (float* bus : { sendBus, electricLeft, electricRight, acousticLeft, acousticRight })
        std::fill_n (bus, subBlock, 0.0f);

    modalVoices.render ({ acousticLeft, acousticRight, electricLeft, electricRight, sendBus }, n);

    const int model = params.modelNumber();
    // Comes before bank() is tested, so a bank change made here counts for this sub-block.
    if (bankLoader != nullptr)
        player.handOver (*bankLoader, model);

    if (player.bank() != nullptr)
    {
        std::fill_n (bankLeft, subBlock, 0.0f);
        std::fill_n (bankRight, subBlock, 0.0f);
        player.render (bankLeft, bankRight, n);
        // Width 0.6 leaves the recording's stereo as it is, 0 gives mono and 0.3 halves the side
        // signal.
        const float w = (float) std::clamp (params.width / 0.6, 0.0, 1.67);
        // Asks for the attached model, not the selected one, which may already differ.
        const bool electric = isElectricPianoModel (player.attachedModel());
        float* busLeft = electric ? electricLeft : acousticLeft;
        float* busRight = electric ? electricRight : acousticRight;
        for (int i = 0; i < n; ++i)
        {
            const float mid = (bankLeft[i] + bankRight[i]) * 0.5f;
            const float side = (bankLeft[i] - bankRight[i]) * 0.5f * w;
            busLeft[i] += mid + side;
            busRight[i] += mid - side;
        }
    }

    body.setDecayTime (sustain ? 0.9 : 0.32);
    roomStage.setDecayTime (1.5);
    // Tilt 1 raises the highs by 7 dB and lowers the lows by 3 dB; at 0 both gains are 1 and the
    // two bands add back to the input.
    const double high = std::pow (10.0, params.tilt * 7.0 / 20.0);
    const double low = std::pow (10.0, -params.tilt * 3.0 / 20.0);
    const double depth = params.tremoloDepth;
    const double phaseStep = params.tremoloRate / sampleRate;

    // Kept apart from the output until the finite check below, so that a dropped sub-block adds
    // nothing.
    float outLeft[subBlock], outRight[subBlock];
    double total = 0.0;
    for (int i = 0; i < n; ++i)
    {
        double bodyL = 0.0, bodyR = 0.0;
        if (params.bodyResonance > 0.0)
            body.process (sendBus[i], bodyL, bodyR);

        const double u = std::sin (2.0 * M_PI * tremoloPhase);
        tremoloPhase += phaseStep;
        if (tremoloPhase >= 1.0)
            tremoloPhase -= 1.0;

        // The two sides move in opposition: at depth 1 and u = 1 the left electric gain is 0 and
        // the right 1.
        double l = (1.0 - (0.5 + 0.5 * u) * depth) * electricLeft[i] + acousticLeft[i]
                   + 0.6 * params.bodyResonance * bodyL;
        double r = (1.0 - (0.5 - 0.5 * u) * depth) * electricRight[i] + acousticRight[i]
                   + 0.6 * params.bodyResonance * bodyR;

        if (params.room > 0.0)
        {
            double roomL = 0.0, roomR = 0.0;
            roomStage.process ((l + r) * 0.5, roomL, roomR);
            l += 0.5 * params.room * roomL;
            r += 0.5 * params.room * roomR;
        }

        toneLeft = (toneLeft - l) * smootherCoefficient + l;
        l = (l - toneLeft) * high + toneLeft * low;
        toneRight = (toneRight - r) * smootherCoefficient + r;
        r = (r - toneRight) * high + toneRight * low;

        const double yl = dcLeft.process (l) * params.outputLevel;
        const double yr = dcRight.process (r) * params.outputLevel;
        total += yl + yr; // before the clip, which would turn an infinity into a finite value
        outLeft[i] = (float) softClip (yl);
        outRight[i] = (float) softClip (yr);
    }

    // A non-finite value would circulate in the reverberation lines and filter states for ever:
    // drop this sub-block and start the bus chain afresh.
    if (!std::isfinite (total))
    {
        body.clear();
        roomStage.clear();
        resetBusStates();
        return;
    }
    // Adds to the buffers instead of overwriting them, so the caller must pass them cleared or
    // holding sound to mix with.
    for (int i = 0; i < n; ++i)
    {
        left[i] += outLeft[i];
        right[i] += outRight[i];
    }
}
} // namespace mv
