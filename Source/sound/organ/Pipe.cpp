/*
 * Synthesises a single organ pipe by sending a shaped pulse, noise and an attack transient through
 * a resonating delay loop. A pipe is prepared first, which fixes its stop and buffer, then tuned,
 * which derives the loop from that stop and ends by setting the pitch. After that the pitch may
 * move between blocks without retuning. Starting resets the filters and arms the attack, and
 * rendering carries its running state from block to block in the struct.
 */
#include "sound/organ/Pipe.h"

#include "sound/organ/Random.h"
#include "sound/organ/Stops.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mv::organ
{
namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;
constexpr double lowestPitch = 16.35 * 0.86; // C0, with room below for wind and detuning

// Polynomial rounding of a unit step over one sample on either side (single precision: it runs
// for every pipe sample).
inline float blep (float t, float d) noexcept
{
    // Just after the edge at phase 0 this rises from -1 to 0, and just before the wrap the other
    // branch rises from 0 to +1. Added to a step from -1 to +1, both sides meet at 0 on the edge.
    if (t < d)
    {
        const float x = t / d;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - d)
    {
        const float x = (t - 1.0f) / d;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

inline float pulse (float p, float d, float w) noexcept
{
    // Shifting the phase by the duty puts the falling edge at 0, so the same correction serves it
    // with its sign reversed.
    float q = p - w;
    if (q < 0.0f)
        q += 1.0f;
    return (p < w ? 1.0f : -1.0f) + blep (p, d) - blep (q, d);
}
} // namespace

float polyBlepPulse (double p, double d, double w) noexcept
{
    return pulse ((float) p, (float) d, (float) w);
}

void PipeRank::prepare (int stop, int rank, std::uint32_t noiseSeed, double rate)
{
    const auto& s = stopTable[(std::size_t) stop];
    stopIndex = stop;
    rankIndex = rank;
    reed = isReed (s.kind);

    const double m = isStopped (s.kind) ? 2.0 : 1.0;
    // Room for one trip at the lowest pitch; a stopped pipe needs half. At 48 kHz and a ratio of
    // 1, an open pipe gives 3413 + 16 = 3429, rounded up to 4096. The power of two lets the mask
    // wrap indices, negative ones included.
    const auto n = (std::int64_t) std::floor (rate / (m * s.ratios[(std::size_t) rank] * lowestPitch)) + 16;
    std::int64_t length = 16;
    while (length < n)
        length *= 2;

    delay.assign ((std::size_t) length, 0.0f);
    mask = (std::int32_t) length - 1;
    writePos = 0;
    dirty = false;

    dcCoeff = (float) std::exp (-twoPi * 12.0 / rate);
    noise = noiseSeed;
}

void PipeRank::tune (double hz, double rate, float brightness) noexcept
{
    const auto& s = stopTable[(std::size_t) stopIndex];
    const double r = rate;
    frequency = hz;

    reed = isReed (s.kind);
    const bool stopped = isStopped (s.kind);
    reflection = stopped ? -1.0f : 1.0f;
    periodFactor = stopped ? 0.5f : 1.0f;

    // Loop low-pass, brighter for higher pipes, and its phase delay at the pipe frequency.
    const double midi = 12.0 * std::log2 (hz / 440.0) + 69.0;
    const double cutoff =
        std::min (0.49 * r, std::min (0.45 * r, s.loopCutoff * std::exp2 ((midi - 60.0) / 16.0)));
    const double g = 1.0 - std::exp (-twoPi * cutoff / r);
    const double w = twoPi * hz / r;
    loopCoeff = (float) g;
    loopPhaseDelay = std::atan2 ((1.0 - g) * std::sin (w), 1.0 - (1.0 - g) * std::cos (w)) / w;

    // Loop gain such that the resonance lasts the stop's time, whatever the filter takes away.
    const double tau = std::clamp (s.resonatorTime * std::sqrt (261.63 / hz), 0.01, 0.18);
    // Gain per round trip for a decay to 1/e in tau seconds; a stopped pipe makes two trips per
    // period. Dividing by the filter's magnitude makes up its loss, and the 0.995 cap keeps the
    // loop short of unity gain, at which it would never die away.
    const double raw = std::exp (-1.0 / ((hz / periodFactor) * tau));
    const double magnitude = g / std::sqrt (1.0 - 2.0 * (1.0 - g) * std::cos (w) + (1.0 - g) * (1.0 - g));
    const double gain = std::clamp (raw / magnitude, 0.3, 0.995);
    loopGain = (float) gain;
    // Undoes the build-up at resonance: a loop returning 0.96 per trip amplifies 25 times, so the
    // output is scaled by 0.04.
    outputNorm = (float) (1.0 - gain * magnitude);

    pulseNorm =
        (float) (1.0 / std::max ((4.0 / std::numbers::pi) * std::sin (std::numbers::pi * s.duty), 0.2));

    const double chiffTime = std::clamp (0.03 * std::sqrt (261.63 / hz) + 0.012, 0.008, 0.09);
    chiffDecay = (float) std::exp (-1.0 / (chiffTime * r));

    if (reed)
    {
        const double A = std::pow (10.0, s.reedGainDb / 40.0);
        const double w0 = twoPi * std::min (0.45 * r, (double) s.reedFormant) / r;
        const double alpha = std::sin (w0) / (2.0 * s.reedQ);
        const double a0 = 1.0 + alpha / A;
        b0 = (float) ((1.0 + alpha * A) / a0);
        b1 = (float) (-2.0 * std::cos (w0) / a0);
        b2 = (float) ((1.0 - alpha * A) / a0);
        a1 = b1;
        a2 = (float) ((1.0 - alpha / A) / a0);
    }

    setPitch (1.0, rate, brightness);
}

void PipeRank::setPitch (double k, double rate, float brightness) noexcept
{
    const auto& s = stopTable[(std::size_t) stopIndex];
    const double r = rate;
    const double f = k * frequency;
    increment = f / r;

    const double c =
        std::min (0.49 * r, std::min (0.45 * r, s.excitationHarmonic * f * (0.6 + 0.8 * brightness)));
    excitationCoeff = (float) (1.0 - std::exp (-twoPi * c / r));

    // The loop filter already delays the signal, so its share comes off the line. The lower limit
    // of 3 keeps the newest of the four points read, wholeDelay - 2 samples back, on a sample
    // already written.
    const double d = std::clamp (r / f * periodFactor - loopPhaseDelay, 3.0, (double) delay.size() - 5.0);
    const double whole = std::ceil (d);
    const double x = whole - d;
    delayLength = (float) d;
    wholeDelay = (std::int32_t) whole;
    // Cubic weights for a read between two samples: a delay of 108.5 gives whole 109, x 0.5 and
    // weights -0.0625, 0.5625, 0.5625, -0.0625. They sum to 1, leaving a steady signal unchanged.
    const double x2 = x * x, x3 = x2 * x;
    w0 = (float) (x2 - 0.5 * x3 - 0.5 * x);
    w1 = (float) (1.5 * x3 - 2.5 * x2 + 1.0);
    w2 = (float) (2.0 * x2 - 1.5 * x3 + 0.5 * x);
    w3 = (float) (0.5 * x3 - 0.5 * x2);
}

void PipeRank::start() noexcept
{
    sounding = true;
    dirty = true;
    chiffEnvelope = 1.0f;
    peak = 0.0f;
    dcPrevIn = dcPrevOut = 0.0f;
    loopState = excitationState = 0.0f;
    z1 = z2 = 0.0f;
}

void PipeRank::clear() noexcept
{
    sounding = false;
    envelope = level = chiffEnvelope = peak = 0.0f;
    dcPrevIn = dcPrevOut = 0.0f;
    loopState = excitationState = 0.0f;
    z1 = z2 = 0.0f;
    writePos = 0;
    // Only start marks the line dirty, so a pipe not started since the last clear skips the costly
    // fill.
    if (dirty)
        std::fill (delay.begin(), delay.end(), 0.0f);
    dirty = false;
}

void PipeRank::renderAdding (const PipeDrive& d, float* out, int count) noexcept
{
    const auto& s = stopTable[(std::size_t) stopIndex];
    const auto duty = (float) s.duty;
    const float noiseShare = d.windNoise * s.noise * 0.35f;
    const float chiffShare = d.chiff * s.chiff;
    const float gain = d.windGain;
    const float drive = d.flueDrive;
    const auto inc = (float) increment;
    const bool overblow = increment < 0.25;
    float* const buf = delay.data();

    // Working copies, so that the state lives in registers for the whole block.
    float env = envelope, chiffEnv = chiffEnvelope, exc = excitationState, loop = loopState;
    float dcIn = dcPrevIn, dcOut = dcPrevOut, s1 = z1, s2 = z2, pk = peak;
    double ph = phase;
    std::uint32_t rnd = noise;
    std::int32_t wp = writePos;

    for (int k = 0; k < count; ++k)
    {
        env += (d.target - env) * (d.target > env ? d.attack : d.release);

        ph += increment;
        if (ph >= 1.0)
            ph -= 1.0;
        const auto p = (float) ph;

        float e = pulse (p, inc, duty) * pulseNorm;

        float o = 0.0f;
        if (chiffEnv > 0.0001f)
        {
            o = chiffShare * chiffEnv;
            chiffEnv *= chiffDecay;
            // The attack overblows to the octave before the pipe settles.
            if (overblow)
            {
                float p2 = 2.0f * p;
                if (p2 >= 1.0f)
                    p2 -= 1.0f;
                e = 0.7f * o * pulse (p2, 2.0f * inc, 0.5f) + (1.0f - 0.6f * o) * e;
            }
        }

        exc += (e - exc) * excitationCoeff;

        const float n = bipolar (xorshiftStep (rnd));
        float u = ((noiseShare + 1.1f * o) * n + exc) * env * gain;

        if (reed)
        {
            // The squared term bends the two halves differently (0.5 becomes 0.275, -0.5 becomes
            // -0.425), which gives reeds even harmonics; the offset it adds is removed below.
            u *= std::clamp (0.7f - 0.3f * u, -1.0f, 1.0f);
        }
        else
        {
            const float v = std::clamp (u * drive, -3.0f, 3.0f);
            const float v2 = v * v;
            // Approximates tanh and reaches exactly 1 at v = 3, hence the clamp. Dividing by the
            // drive keeps quiet signals at their level, so the drive must not be 0.
            u = v * (v2 + 27.0f) / ((9.0f * v2 + 27.0f) * drive);
        }

        // Removes the offset before the loop, since an open pipe reflects with positive sign and
        // would build up a constant input as it does its pitch.
        const float y = u - dcIn + dcCoeff * dcOut;
        dcIn = u;
        dcOut = y;

        const auto i = wp - wholeDelay;
        const float tap = buf[(i - 1) & mask] * w0 + buf[i & mask] * w1 + buf[(i + 1) & mask] * w2
                          + buf[(i + 2) & mask] * w3;
        loop += (tap - loop) * loopCoeff;
        const float v = reflection * loopGain * loop + y;
        buf[wp] = v;
        wp = (wp + 1) & mask;

        float o2 = v * outputNorm;
        if (reed)
        {
            const float filtered = b0 * o2 + s1;
            s1 = b1 * o2 - a1 * filtered + s2;
            s2 = b2 * o2 - a2 * filtered;
            o2 = filtered;
        }

        const float magnitude = std::abs (o2);
        pk = magnitude > pk ? magnitude : pk * 0.9995f;

        out[k] += o2 * level;
    }

    envelope = env;
    chiffEnvelope = chiffEnv;
    excitationState = exc;
    loopState = loop;
    dcPrevIn = dcIn;
    dcPrevOut = dcOut;
    z1 = s1;
    z2 = s2;
    peak = pk;
    phase = ph;
    noise = rnd;
    writePos = wp;
}
} // namespace mv::organ
