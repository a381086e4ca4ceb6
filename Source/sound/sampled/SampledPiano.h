#pragma once

/** The sampled-piano player: plays the attached sample bank inside the piano engine.

    On a key press it picks the bank's regions for the key by velocity layer, sustain pedal,
    random range and round robin; each region becomes a voice reading its sample at a pitch ratio
    with Catmull-Rom interpolation, under an attack-hold-decay-sustain-release envelope. Key
    releases start the release stages and the bank's release samples; pedal movements play the
    bank's pedal samples. Every playing voice publishes which part of which sample it reads in
    the bank's voice slots, for the bank's prefetch thread.

    Audio thread only, after prepare(): nothing here allocates, locks or waits. Banks come from
    the bank loader through handOver(), which uses atomic exchanges only.
*/

#include "SampleBank.h"

#include <array>
#include <cstdint>

namespace mv
{
class BankLoader;

/** The piano engine's parameters a sampled note uses. */
struct SampledSoundParameters
{
    double tuning = 0.0;
    double velocityCurve = 0.5;
    double dynamicRange = 34.0;
    double hardness = 0.5;
    double releaseLength = 1.0;
    double noise = 0.4;
    double width = 0.6;
};

struct SampledVoice
{
    enum Stage
    {
        attackStage = 0,
        holdStage = 1,
        decayStage = 2,
        sustainStage = 3,
        releaseStage = 4,
        finishedStage = 5
    };

    bool active = false;
    bool fading = false;
    bool looping = false;
    int note = -1;
    int sample = 0;
    uint8_t trigger = 0;
    double position = 0.0;
    double step = 1.0;
    uint64_t endFrame = 0;
    uint64_t loopStart = 0, loopEnd = 0;
    float leftGain = 0.0f, rightGain = 0.0f;
    float fadeGain = 1.0f, fadeStep = 0.0f;
    int stage = finishedStage;
    double value = 0.0;
    double holdTimer = 0.0;
    double attackTime = 0.0, holdTime = 0.0;
    double decayFactor = 0.0;
    double sustainLevel = 1.0;
    double releaseFactor = 0.0;
    double attackIncrement = 1.0;
    uint64_t age = 0;
};

class SampledPiano
{
public:
    static constexpr int playableVoices = 128;
    static constexpr int totalVoices = 144;

    /** Every voice inactive and its bank slot idle, keys up, sustain up. */
    void prepare (double sampleRate) noexcept;

    /** Velocity 1..127; nothing without a bank or for notes above 127. */
    void noteOn (int note, int velocity, const SampledSoundParameters& parameters) noexcept;

    /** Starts the release of the key's attack voices and plays its release samples. */
    void noteOff (int note) noexcept;

    void setSustain (bool down, const SampledSoundParameters& parameters) noexcept;

    /** Once per sub-block, before rendering: asks the loader for the model's bank and takes a
        newly published one over (after letting the old bank's voices fade), or detaches the
        bank for a synthesised model (0..2). */
    void handOver (BankLoader& loader, int model) noexcept;

    /** Adds n samples of every active voice into left and right. */
    void render (float* left, float* right, int n) noexcept;

    /** Drops every voice and plays from bank (or nothing) from now on. */
    void attach (SampleBank* bank) noexcept;

    SampleBank* bank() const noexcept { return attached; }
    int attachedModel() const noexcept { return model; }
    bool sustain() const noexcept { return sustainDown; }
    bool isKeyDown (int note) const noexcept { return note >= 0 && note < 128 && keyDown[(size_t) note]; }
    void clearKey (int note) noexcept
    {
        if (note >= 0 && note < 128)
            keyDown[(size_t) note] = false;
    }

    const SampledVoice& voice (int index) const noexcept { return voices[(size_t) index]; }
    int activeVoices() const noexcept;
    double clock() const noexcept { return seconds; }

private:
    double nextRandom() noexcept;
    int allocate() noexcept;
    void startVoice (const SampleBank::Region& region, int note, int levelVelocity, int fadeVelocity,
                     double gainFactor) noexcept;
    void finish (SampledVoice& voice, int index) noexcept;
    void publish (const SampledVoice& voice, int index) noexcept;
    void setIdle (int index) noexcept;

    SampleBank* attached = nullptr;
    std::array<SampledVoice, totalVoices> voices{};
    std::array<bool, 128> keyDown{};
    std::array<int, 128> keyVelocity{};
    std::array<int, 128> roundRobin{};
    std::array<double, 128> noteOnTime{};
    SampledSoundParameters parameters;
    double sampleRate = 48000.0;
    double seconds = 0.0;
    bool sustainDown = false;
    uint64_t voiceCounter = 0;
    uint32_t randomState = 0x2545f491u;
    int model = -1;
    bool switching = false;
};
} // namespace mv
