#pragma once

#include <cstdint>
#include <vector>

namespace mv::organ
{
/** Band-limited rectangle pulse: +1 for phase below the duty, -1 above, with polynomial
    corrections at both edges. phase 0..1, increment in cycles per sample.
*/
float polyBlepPulse (double phase, double increment, double duty) noexcept;

/** What a pipe needs from its division for one sample, computed once per block. */
struct PipeDrive
{
    float target = 0;       // envelope target: velocity gain while speaking, 0 when released
    float windGain = 1;     // G: tremulant, wind sag and wind motion
    float windNoise = 0.3f; // the registration's noise share
    float chiff = 0.45f;    // the registration's attack strength
    float flueDrive = 1;    // saturation drive of flue pipes
    float attack = 0;       // envelope coefficients per sample
    float release = 0;
};

/** One pipe: a waveguide (delay line closed by a low-pass loop filter) excited by a
    band-limited pulse with wind noise and a chiff. Plain state; its division calls it on the
    audio thread only, and only prepare allocates.
*/
struct PipeRank
{
    std::vector<float> delay;
    std::int32_t mask = 0, writePos = 0;

    float loopCoeff = 0, loopState = 0;
    float excitationCoeff = 0, excitationState = 0;
    float dcCoeff = 0.995f, dcPrevIn = 0, dcPrevOut = 0;
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    std::uint32_t noise = 0x9e3779b9u;
    std::int32_t stopIndex = 0, rankIndex = 0;
    bool sounding = false, reed = false;

    double phase = 0, increment = 0, frequency = 440, loopPhaseDelay = 0;

    std::int32_t wholeDelay = 4;
    float w0 = 0, w1 = 1, w2 = 0, w3 = 0;
    float delayLength = 3;

    float loopGain = 0, reflection = 1, outputNorm = 0, pulseNorm = 1, periodFactor = 1;
    float envelope = 0, level = 0, chiffEnvelope = 0, chiffDecay = 0.99f, peak = 0;

    // Whether the delay line may hold anything, so that clearing a silent pipe costs nothing.
    bool dirty = false;

    /** Sizes the delay line for the rate and the stop's lowest pitch, seeds the noise. Allocates. */
    void prepare (int stop, int rank, std::uint32_t noiseSeed, double rate);

    /** Voices the pipe for a frequency: loop filter, loop gain, chiff decay, reed formant, pitch. */
    void tune (double hz, double rate, float brightness) noexcept;

    /** Follows the wind: pitch factor k on the tuned frequency (once per block). */
    void setPitch (double k, double rate, float brightness) noexcept;

    /** Starts speaking: fresh filters and a chiff; envelope and delay line are kept. */
    void start() noexcept;

    /** Silences the pipe completely: envelopes, levels, filter states and delay line. */
    void clear() noexcept;

    /** Adds count output samples to out (at most one control block). */
    void renderAdding (const PipeDrive& d, float* out, int count) noexcept;
};
} // namespace mv::organ
