#pragma once

/** One note of a synthesised piano: a sum of exponentially decaying sinusoids (modes), plus
    two bursts of filtered noise for the hammer and the damper, a raised-cosine hammer contact,
    dampers and, for the electric piano, a pickup nonlinearity.

    Each mode is a complex phasor turned by a fixed rotation and shrunk by its decay every sample.
    The modes live in structure-of-arrays form so that four of them advance together.

    Everything is computed at start(); render(), prune() and the damper calls neither allocate
    nor call transcendental functions outside the contact window and the damper thump.
    Audio thread only (start may also run in tests on any single thread).
*/

#include <cstdint>

namespace mv
{
/** What a modal voice takes from the piano engine's parameter set at note on. */
struct ModalVoiceParameters
{
    int model = 0; // 0 grand, 1 upright, 2 electric
    double tuning = 0.0;
    double hardness = 0.5;
    double dynamicRange = 34.0;
    double velocityCurve = 0.5;
    double sustainLength = 1.0;
    double releaseLength = 1.0;
    double detune = 0.35;
    double stretch = 0.7;
    double noise = 0.4;
    double electricDrive = 0.4;
    double width = 0.6;
    bool softPedal = false;
};

/** State-variable band filter driven by white noise. */
struct ModalNoiseFilter
{
    double g = 0, k = 0, a1 = 0, a2 = 0, a3 = 0;
    double s1 = 0, s2 = 0;

    void tune (double cutoff, double damping, double sampleRate) noexcept;
    double band (double input) noexcept;
};

struct ModalVoice
{
    static constexpr int maxModes = 192;

    int note = 0;
    bool active = false;
    bool keyDown = false;
    bool sostenutoHeld = false;
    bool releasing = false;
    uint64_t age = 0;
    int model = 0;
    float leftGain = 1.0f, rightGain = 1.0f, sendGain = 1.0f;
    int modeCount = 0;

    alignas (16) float re[maxModes]{};
    alignas (16) float im[maxModes]{};
    alignas (16) float rotationCos[maxModes]{};
    alignas (16) float rotationSin[maxModes]{};
    alignas (16) float decay[maxModes]{};
    alignas (16) float freeDecay[maxModes]{};
    alignas (16) float dampedDecay[maxModes]{};

    ModalNoiseFilter noise1, noise2;
    uint32_t noiseSeed = 0;
    float noiseAmplitude1 = 0, noiseAmplitude2 = 0;
    float noiseDecay1 = 0, noiseDecay2 = 0;
    float fadeGain = 1.0f, fadeStep = 0.0f;
    float pickupDrive = 1.0f, pickupScale = 1.0f;
    double loudness = 0.0, velocity = 0.0;
    int contactPosition = 0, contactLength = 1;
    bool damperDown = false;
    bool hasDamper = false;
    double sampleRate = 48000.0;

    /** Sets the voice up for a note; velocity 0..1. Leaves it inactive when the note has no
        partial below the highest mode frequency. */
    void start (int noteNumber, double velocity01, const ModalVoiceParameters& parameters, double rate,
                uint64_t noteAge) noexcept;

    /** Forces every mode to decay at least as fast as a T60 of the given time; marks releasing. */
    void damp (double seconds) noexcept;

    /** Puts the dampers down (true) or lifts them, with the thump of a damper landing scaled by
        noiseAmount. Does nothing for keys without dampers or when the state is unchanged. */
    void setDamper (bool down, double noiseAmount) noexcept;

    /** Starts a linear fade to silence over the given number of samples; marks releasing. */
    void startFade (double samples) noexcept;

    /** Adds n (at most 64) samples of the voice into out. */
    void render (float* out, int n) noexcept;

    /** Removes the modes that have died away; the voice ends when nothing remains. */
    void prune() noexcept;

    /** Equal-power stereo placement by key, spread 0 (centre) to 1. */
    void pan (double spread) noexcept;

    static constexpr int maxBlock = 64;

private:
    void addMode (double amplitude, double frequency, double rate, double dampedRate, double phase) noexcept;
    void startAcoustic (const ModalVoiceParameters&) noexcept;
    void startElectric (const ModalVoiceParameters&) noexcept;
};
} // namespace mv
