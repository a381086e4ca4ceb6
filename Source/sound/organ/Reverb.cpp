/*
 * Turns a stereo signal into reverberation: the two channels are averaged, delayed, smeared by a
 * chain of allpass sections and fed into a network of delay lines that feed one another, whose
 * outputs are mixed with differing signs to left and right. Preparing allocates the buffers and
 * then fits the parameters to them; without buffers, processing returns silence. Later parameter
 * changes only move read points and coefficients within those buffers.
 */
#include "sound/organ/Reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mv::organ
{
namespace
{
// Keeps lengths that are whole numbers on paper (42 ms at 48 kHz) from truncating one sample short.
constexpr double roundingSlack = 1e-9;
} // namespace

void Reverb::prepare (double rate)
{
    sampleRate = rate;
    const double s = rate / 48000.0;

    for (int i = 0; i < allpassCount; ++i)
        allpassBuffers[(std::size_t) i].assign (
            (std::size_t) std::floor (allpassBaseLengths[(std::size_t) i] * s) + 1, 0.0f);

    // Lines may grow to 1.7 times their base length with the size parameter.
    for (int i = 0; i < lineCount; ++i)
        lineBuffers[(std::size_t) i].assign (
            (std::size_t) std::floor (lineBaseLengths[(std::size_t) i] * 1.7 * s) + 4, 0.0f);

    preDelayBuffer.assign ((std::size_t) std::floor (0.06 * rate) + 1, 0.0f);

    allpassPositions.fill (0);
    lineWritePositions.fill (0);
    preDelayWrite = 0;
    dampingStates.fill (0.0f);

    // Runs after the buffers are sized because the lengths are clamped to them; it reapplies the
    // stored parameters at the new rate.
    setParameters (size, decay, damping);
}

void Reverb::setParameters (double newSize, double decaySeconds, double newDamping) noexcept
{
    size = newSize;
    decay = decaySeconds;
    damping = newDamping;

    // The parameters are kept even without a rate, for prepare to apply later.
    if (!(sampleRate > 0.0))
        return;

    const double r = sampleRate;
    // Stretch of the lines at 48 kHz: 0.45 at size 0, 1 at 0.44 and 1.7 at 1.
    const double k = (1.25 * size + 0.45) * (r / 48000.0);
    const double t60 = std::max (decay, 0.1);

    for (int i = 0; i < lineCount; ++i)
    {
        const auto top = (double) lineBuffers[(std::size_t) i].size() - 1.0;
        const double len =
            std::clamp (std::trunc (k * lineBaseLengths[(std::size_t) i] + roundingSlack), 8.0, top);
        lineLengths[(std::size_t) i] = (std::int32_t) len;
        // Reaches -60 dB after t60 whatever the line's length: 4800 samples at 48 kHz and 2 s give
        // 0.708 per pass, and 20 passes give 0.001.
        lineGains[(std::size_t) i] = (float) std::pow (10.0, -3.0 * len / (t60 * r));
    }

    const double c = 1.0 - damping;
    // The low-pass in each line falls from 15500 Hz at damping 0 through 5000 Hz at 0.5 to 1500 Hz
    // at 1.
    dampingCoeff = (float) (1.0 - std::exp (-2.0 * std::numbers::pi * (1500.0 + 14000.0 * c * c) / r));

    const double pre = std::trunc ((0.03 * size + 0.012) * r + roundingSlack);
    preDelayLen = (std::int32_t) std::clamp (pre, 1.0, (double) preDelayBuffer.size() - 1.0);
}

std::pair<float, float> Reverb::process (float left, float right) noexcept
{
    if (preDelayBuffer.empty())
        return { 0.0f, 0.0f };

    // Pre-delay.
    const auto preSize = (std::int32_t) preDelayBuffer.size();
    preDelayBuffer[(std::size_t) preDelayWrite] = (left + right) * 0.5f;
    auto readAt = preDelayWrite - preDelayLen;
    if (readAt < 0)
        readAt += preSize;
    float h = preDelayBuffer[(std::size_t) readAt];
    if (++preDelayWrite >= preSize)
        preDelayWrite = 0;

    // Diffusion: each section delays by its whole buffer.
    constexpr float g = 0.62f;
    for (int i = 0; i < allpassCount; ++i)
    {
        auto& buffer = allpassBuffers[(std::size_t) i];
        auto& pos = allpassPositions[(std::size_t) i];
        const float delayed = buffer[(std::size_t) pos];
        const float w = h + g * delayed;
        buffer[(std::size_t) pos] = w;
        h = delayed - g * w;
        if (++pos >= (std::int32_t) buffer.size())
            pos = 0;
    }

    // Feedback network.
    std::array<float, lineCount> y;
    float sum = 0.0f;
    // All lines are read before any is written, since each input needs the sum of all the outputs.
    for (int i = 0; i < lineCount; ++i)
    {
        const auto& buffer = lineBuffers[(std::size_t) i];
        const auto bufferSize = (std::int32_t) buffer.size();
        auto at = lineWritePositions[(std::size_t) i] - lineLengths[(std::size_t) i];
        if (at < 0)
            at += bufferSize;
        auto& state = dampingStates[(std::size_t) i];
        state += (buffer[(std::size_t) at] - state) * dampingCoeff;
        y[(std::size_t) i] = state * lineGains[(std::size_t) i];
        sum += y[(std::size_t) i];
    }

    // With eight lines, 0.25 is 2/8, so the mixing conserves energy: a lone 1 becomes 0.75 in its
    // own line and -0.25 in the seven others, and the squares still sum to 1. Decay then comes
    // only from the gains and the damping.
    const float o = sum * 0.25f;
    for (int i = 0; i < lineCount; ++i)
    {
        auto& buffer = lineBuffers[(std::size_t) i];
        auto& pos = lineWritePositions[(std::size_t) i];
        buffer[(std::size_t) pos] = y[(std::size_t) i] - o + ((i & 1) == 0 ? h : -h);
        if (++pos >= (std::int32_t) buffer.size())
            pos = 0;
    }

    const float wetLeft = (y[0] - y[2] + y[4] - y[6] + 0.5f * (y[1] + y[5])) * 0.35f;
    const float wetRight = (y[1] - y[3] + y[5] - y[7] + 0.5f * (y[2] + y[6])) * 0.35f;
    return { wetLeft, wetRight };
}

void Reverb::clear() noexcept
{
    // Positions and parameters stay as they are, so processing can go on without another prepare.
    for (auto& b : allpassBuffers)
        std::fill (b.begin(), b.end(), 0.0f);
    for (auto& b : lineBuffers)
        std::fill (b.begin(), b.end(), 0.0f);
    std::fill (preDelayBuffer.begin(), preDelayBuffer.end(), 0.0f);
    dampingStates.fill (0.0f);
}
} // namespace mv::organ
