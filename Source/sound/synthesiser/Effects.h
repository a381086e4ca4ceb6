#pragma once

#include "sound/synthesiser/Parameters.h"

#include <array>
#include <vector>

/** The synthesiser's stereo effects chain: distortion, chorus, delay and reverb, in that order,
    each switched by its preset parameter and run in place over a whole render request, after the
    voices and before the master volume.

    Threads: `prepare` allocates the delay lines and runs where the device is started, never on
    the audio thread. `clear` and `process` run on the audio thread and neither allocates nor
    locks. */
namespace vesk::sarnel
{
/** The effect values of a preset, read at the start of every render request. */
struct EffectSettings
{
    bool distortionOn = false;
    int distortionType = 0; // DistortionType
    float distortionDrive = 0.0f;
    float distortionMix = 0.0f;

    bool chorusOn = false;
    float chorusRate = 0.0f; // Hz
    float chorusDepth = 0.0f;
    float chorusMix = 0.0f;

    bool delayOn = false;
    float delayTime = 0.0f; // seconds
    float delayFeedback = 0.0f;
    float delayTone = 0.0f; // Hz
    float delayMix = 0.0f;
    bool delayPingPong = false;

    bool reverbOn = false;
    float reverbSize = 0.0f;
    float reverbDecay = 0.0f;
    float reverbDamping = 0.0f;
    float reverbMix = 0.0f;

    /** The preset's effect values; a synchronised delay takes its time from the tempo in beats
        per minute. Delay times are limited to 2.5 s. */
    static EffectSettings fromPreset (const Preset&, double tempo);
};

class Effects
{
public:
    /** Sizes every line for the sample rate (allocates), then clears. */
    void prepare (float sampleRate);

    /** Silences every line and state; the delay time starts afresh. Audio thread. */
    void clear();

    /** Runs the enabled effects in order over count samples, in place. Audio thread. */
    void process (float* left, float* right, int count, const EffectSettings&);

    /** The delay in use, in samples (-1 before the delay has run since the last clear). */
    float delayInUse() const { return delayTimeInUse; }

private:
    struct Line
    {
        std::vector<float> buffer;
        int writePosition = 0;

        void resize (int length);
        int length() const { return (int) buffer.size(); }
        void write (float value)
        {
            buffer[(size_t) writePosition] = value;
            if (++writePosition == length())
                writePosition = 0;
        }
        /** The sample written `delay` samples before the next write, linearly interpolated. */
        float read (float delay) const;
    };

    void distort (float* left, float* right, int count, const EffectSettings&);
    void chorus (float* left, float* right, int count, const EffectSettings&);
    void delay (float* left, float* right, int count, const EffectSettings&);
    void reverb (float* left, float* right, int count, const EffectSettings&);

    float sampleRate = 48000.0f;
    std::array<Line, 2> chorusLines;
    std::array<Line, 2> delayLines;
    std::array<Line, 8> reverbLines;
    std::array<Line, 4> diffusers;
    std::array<float, 2> dcPreviousInput{}, dcPreviousOutput{};
    std::array<float, 2> toneState{};
    std::array<float, 8> dampingState{};
    double chorusPhase = 0.0, reverbPhase = 0.0;
    float delayTimeInUse = -1.0f;
};
} // namespace vesk::sarnel
