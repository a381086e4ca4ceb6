/*
 * Turns a mono input into a stereo tail by circulating it through eight damped delay lines. Line
 * sizes and damping are set first, then the decay time sets the feedback gains, which start at
 * zero.
 */
#include "PianoReverb.h"

#include <algorithm>
#include <cmath>

namespace mv
{
void PianoReverb::prepare (double rate, const std::array<double, lineCount>& lengthsMs, double dampingHz)
{
    sampleRate = rate;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        auto& line = lines[k];
        line.length = std::max (1, (int) (lengthsMs[k] * 0.001 * rate));
        line.buffer.assign ((size_t) line.length, 0.0f);
        line.position = 0;
        line.damping = std::exp (-2.0 * M_PI * std::min (0.45 * rate, dampingHz) / rate);
        line.state = 0.0;
    }
    // No positive time lies near -1, so the next setDecayTime() recomputes the gains for the new
    // lengths.
    lastDecay = -1.0;
}

void PianoReverb::setDecayTime (double seconds) noexcept
{
    if (std::abs (seconds - lastDecay) < 0.001 * seconds)
        return;
    lastDecay = seconds;
    // Makes each loop fall 60 dB in the given time: 4800 samples at 48 kHz and 1 s give 10^-0.3,
    // about 0.5.
    for (auto& line : lines)
        line.gain = std::pow (10.0, -3.0 * line.length / (seconds * sampleRate));
}

void PianoReverb::process (double input, double& left, double& right) noexcept
{
    double y[lineCount];
    double sum = 0.0;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        auto& line = lines[k];
        const double r = line.buffer[(size_t) line.position];
        line.state = r + (line.state - r) * line.damping;
        y[k] = line.state;
        sum += y[k];
    }
    left = 0.4 * (y[0] - y[2] + y[4] - y[6] + 0.5 * (y[1] - y[5]));
    right = 0.4 * (y[1] - y[3] + y[5] - y[7] + 0.5 * (y[2] - y[6]));
    // A quarter is 2/8 for eight lines, which makes the mixing itself lossless; only gain and
    // damping drain energy.
    const double shared = 0.25 * sum;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        auto& line = lines[k];
        const double fed = (y[k] - shared) * line.gain + (k % 2 == 0 ? 0.5 : -0.5) * input;
        line.buffer[(size_t) line.position] = (float) fed;
        if (++line.position >= line.length)
            line.position = 0;
    }
}

void PianoReverb::clear() noexcept
{
    for (auto& line : lines)
    {
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
        line.state = 0.0;
    }
}
} // namespace mv
