#pragma once

/** A reverberation stage of the piano engine: eight damped delay lines mixed through a
    feedback in which each line gives up a quarter of the lines' sum with a mono input and a
    stereo output. Used twice: a short body resonance and a room.

    prepare() sizes the lines (allocates) and must run before the audio thread uses the stage;
    setDecayTime() and process() run on the audio thread without allocating.
*/

#include <array>
#include <vector>

namespace mv
{
class PianoReverb
{
public:
    static constexpr int lineCount = 8;

    void prepare (double sampleRate, const std::array<double, lineCount>& lengthsMs, double dampingHz);

    /** Recomputes the feedback gains for a decay time in seconds, unless it barely changed. */
    void setDecayTime (double seconds) noexcept;

    void process (double input, double& left, double& right) noexcept;

    /** Silences every line (after a non-finite value got in). */
    void clear() noexcept;

private:
    struct Line
    {
        std::vector<float> buffer;
        int length = 1;
        int position = 0;
        double gain = 0.0;
        double damping = 0.0;
        double state = 0.0;
    };

    std::array<Line, lineCount> lines;
    double sampleRate = 48000.0;
    double lastDecay = -1.0;
};
} // namespace mv
