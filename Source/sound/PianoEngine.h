#pragma once

/** The piano engine: sounds every piano row of the catalogue, the three modal models and the
    twelve sampled banks.

    It receives the sound engine's MIDI-style messages while a piano row is the instrument,
    holds the pedal state and renders, in sub-blocks of at most 64 samples, its voices into five
    buses (send, electric pair, acoustic pair) that pass through a body resonance, a tremolo for
    electric pianos, a room, a tone tilt, a DC blocker, the output level and a soft clip. It is
    rendered on every block whatever the instrument, so piano notes ring out after a change.

    prepare() runs before the audio thread renders (it sizes the reverberation lines); everything
    else is audio thread only and neither allocates, locks nor waits.
*/

#include "PianoParameters.h"
#include "PianoReverb.h"
#include "sound/modal/ModalPiano.h"
#include "sound/sampled/SampledPiano.h"

#include <cstdint>

namespace mv
{
class BankLoader;

/** First-order DC blocker with a 15 Hz corner. */
struct PianoDcBlocker
{
    double coefficient = 0.999;
    double previousIn = 0.0, previousOut = 0.0;

    void prepare (double sampleRate) noexcept;
    double process (double input) noexcept
    {
        const double out = coefficient * previousOut + (input - previousIn);
        previousIn = input;
        previousOut = out;
        return out;
    }
};

class PianoEngine
{
public:
    static constexpr int subBlock = 64;

    /** The loader the sampled player takes its banks from; null means no bank ever sounds. */
    void setBankLoader (BankLoader* loader) noexcept { bankLoader = loader; }

    void prepare (double sampleRate);

    /** One routed message: note on 0x90, note off 0x80 (or note on with velocity 0), controller 0xB0. */
    void handleMessage (uint8_t status, uint8_t data1, uint8_t data2) noexcept;

    /** Adds n (at most 64) samples into left and right. */
    void renderSubBlock (float* left, float* right, int n) noexcept;

    /** Adds any number of samples, in sub-blocks of 64. */
    void render (float* left, float* right, int n) noexcept;

    PianoParameters& parameters() noexcept { return params; }
    const PianoParameters& parameters() const noexcept { return params; }
    void setModel (int model) noexcept { params.model = model; }

    ModalPiano& modal() noexcept { return modalVoices; }
    SampledPiano& sampled() noexcept { return player; }

    bool sustainDown() const noexcept { return sustain; }
    bool sostenutoDown() const noexcept { return sostenuto; }
    bool softDown() const noexcept { return soft; }

private:
    ModalVoiceParameters modalParameters() const noexcept;
    SampledSoundParameters sampledParameters() const noexcept;
    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void controller (int number, int value) noexcept;
    void resetBusStates() noexcept;

    ModalPiano modalVoices;
    SampledPiano player;
    PianoReverb body, roomStage;
    double smootherCoefficient = 0.0;
    double toneLeft = 0.0, toneRight = 0.0;
    double sampleRate = 48000.0;
    PianoDcBlocker dcLeft, dcRight;
    double tremoloPhase = 0.0;
    bool sustain = false, sostenuto = false, soft = false;
    PianoParameters params;
    BankLoader* bankLoader = nullptr;

    float sendBus[subBlock]{};
    float electricLeft[subBlock]{}, electricRight[subBlock]{};
    float acousticLeft[subBlock]{}, acousticRight[subBlock]{};
    float bankLeft[subBlock]{}, bankRight[subBlock]{};
};
} // namespace mv
