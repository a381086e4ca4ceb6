#pragma once

#include "sound/synthesiser/Effects.h"
#include "sound/synthesiser/Parameters.h"
#include "sound/synthesiser/WavetableBank.h"

#include <array>
#include <cstdint>

/** The wavetable synthesiser behind the catalogue's synthesiser rows.

    Sixteen voices, each with two wavetable oscillators (up to 8 detuned unison copies, phase
    warps), a sub-oscillator, coloured noise, a two-stage state-variable filter, two envelopes,
    two LFOs and an eight-slot modulation matrix, followed by the effects chain and a smoothed
    master gain. Every setting comes from a `Preset`.

    Slowly varying values are recomputed every 16 samples on a grid that follows the output
    stream, not the render requests, so the output does not depend on how it is cut into blocks.

    Threads: construct and `prepare` off the audio thread (construction builds the shared
    wavetable bank on its first call; prepare sizes the effect lines). Everything else - notes,
    controllers, presets, `render` - runs on the audio thread only, and none of it allocates,
    locks or waits. */
namespace vesk::sarnel
{
class Synth
{
public:
    static constexpr int voiceCount = 16;
    static constexpr int maxUnison = 8;
    static constexpr int controlPeriod = 16;

    Synth();

    /** Sets the sample rate, sizes the effects for it (allocates) and resets. */
    void prepare (double sampleRate);

    /** Every voice silent and back to its defaults, effects cleared, no key or pedal down. */
    void reset();

    /** Replaces the sound; voices pick the new values up at their next control tick. */
    void setPreset (const Preset& newPreset) { preset = newPreset; }
    const Preset& getPreset() const { return preset; }

    /** Velocity 0..1; 0 or below is a note off. Notes outside 0..127 are ignored. */
    void noteOn (int note, float velocity);
    void noteOff (int note);

    /** 1 modulation wheel, 64 sustain (down at 64 and above), 120 all sound off, 123 all notes
        off; other controllers are ignored. */
    void controller (int number, int value);

    /** Lets every sounding voice release (all notes off). */
    void releaseAll();

    /** Overwrites count samples of both buffers. */
    void render (float* left, float* right, int count);

    //==============================================================================
    // Read-only views for diagnostics and tests.

    struct Ramp
    {
        float value = 0.0f;
        float step = 0.0f;

        void moveTo (float target, bool jump)
        {
            step = jump ? 0.0f : (target - value) / (float) controlPeriod;
            if (jump)
                value = target;
        }
        void advance() { value += step; }
    };

    struct Envelope
    {
        enum Stage : int32_t
        {
            idle,
            attack,
            decay,
            sustain,
            release
        };

        int32_t stage = idle;
        float level = 0.0f;
        float attackIncrement = 0.0f;
        float decayCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        float sustainLevel = 0.0f;

        void start() { stage = attack; }
        void letGo()
        {
            if (stage != idle)
                stage = release;
        }
        void advance();
    };

    struct Lfo
    {
        double phase = 0.0;
        float value = 0.0f;         // current sample-and-hold value
        float previousValue = 0.0f; // the one before
    };

    struct Oscillator
    {
        std::array<double, maxUnison> phases{};
        std::array<double, maxUnison> increments{};
        std::array<double, maxUnison> incrementSteps{};
        std::array<float, maxUnison> leftGains{};
        std::array<float, maxUnison> rightGains{};
        std::array<int32_t, maxUnison> mipLevels{};
        int32_t unison = 0;
        int32_t table = 0;
        int32_t warpMode = 0;
        bool on = false;
        float lastOutput = 0.0f;
        Ramp position, level, warp;
    };

    struct Voice
    {
        bool active = false, gate = false, sustained = false;
        int32_t note = 60;
        float velocity = 1.0f;
        float random = 0.0f;
        uint64_t serial = 0;
        double currentPitch = 60.0, targetPitch = 60.0;
        Envelope env1, env2;
        std::array<Lfo, 2> lfos{};
        std::array<Oscillator, 2> oscillators{};
        double subPhase = 0.0, subIncrement = 0.0, subIncrementStep = 0.0;
        int32_t subMipLevel = 0;
        float noiseState = 0.0f;
        float noiseCoefficient = 0.0f;
        std::array<float, 8> filterState{}; // [channel][stage][integrator]
        Ramp subLevel, noiseLevel, filterG, filterK, filterDrive, panLeft, panRight, amplitude;
    };

    const Voice& voice (int index) const { return voices[(size_t) index]; }
    int heldNoteCount() const { return stackCount; }
    bool isSustainDown() const { return sustain; }

private:
    void startVoice (Voice&, int note, float velocity);
    void releaseVoice (Voice&);
    void controlTick();
    void updateVoice (Voice&, bool freshStart);
    void renderVoice (Voice&, float* left, float* right, int count);
    void allSoundOff();
    void silenceAfterFault();
    void removeFromStack (int note);
    float nextRandomBipolar();
    uint32_t nextRandom();
    double lfoRate (int lfo) const;
    float lfoOutput (int lfo, const Lfo&) const;
    void advanceLfo (Lfo&, double increment);

    const WavetableBank* bank;
    Preset preset;
    std::array<Voice, voiceCount> voices{};
    Effects effects;
    uint32_t randomState = 0x9e3779b9u;
    std::array<Lfo, 2> freeLfos{};
    float sampleRate = 48000.0f;
    float pitchBend = 0.0f, modWheel = 0.0f, aftertouch = 0.0f;
    float masterGain = -1.0f;
    double tempo = 120.0;
    bool sustain = false;
    std::array<bool, 128> keyDown{};
    bool notePlayed = false;
    std::array<int32_t, 128> noteStack{};
    int32_t stackCount = 0;
    int32_t controlPhase = 0;
    int32_t lastNote = 60;
    uint64_t noteOnCounter = 0;
};
} // namespace vesk::sarnel
