#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace mv::organ
{
/** The room of one organ division: a mono pre-delay, four allpass diffusers and an eight-line
    feedback delay network (Householder mixing, damping per line) giving a stereo wet signal.

    prepare allocates and may run off the audio thread before playback; setParameters, process
    and clear run on the audio thread and never allocate: line lengths move inside buffers sized
    for the largest room.
*/
class Reverb
{
public:
    static constexpr int allpassCount = 4;
    static constexpr int lineCount = 8;
    static constexpr std::array<int, allpassCount> allpassBaseLengths{ 142, 107, 379, 277 };
    static constexpr std::array<int, lineCount> lineBaseLengths{ 1427, 1637, 1871, 2083,
                                                                 2311, 2557, 2801, 3061 };

    Reverb() = default;

    /** Sizes the buffers for the rate, then applies the stored parameters. Allocates. */
    void prepare (double sampleRate);

    /** size 0..1, decay in seconds (60 dB), damping 0..1. Does nothing before prepare. */
    void setParameters (double size, double decaySeconds, double damping) noexcept;

    /** One stereo sample in, the wet stereo sample out. */
    std::pair<float, float> process (float left, float right) noexcept;

    /** Silences the room; positions are kept. */
    void clear() noexcept;

    // Read-outs for tests and meters.
    int lineLength (int line) const noexcept { return lineLengths[(std::size_t) line]; }
    float lineGain (int line) const noexcept { return lineGains[(std::size_t) line]; }
    int preDelayLength() const noexcept { return preDelayLen; }
    float dampingCoefficient() const noexcept { return dampingCoeff; }

private:
    double sampleRate = 0.0;
    double size = 0.6, decay = 3.0, damping = 0.4;

    std::array<std::vector<float>, allpassCount> allpassBuffers;
    std::array<std::vector<float>, lineCount> lineBuffers;
    std::vector<float> preDelayBuffer;

    std::array<std::int32_t, allpassCount> allpassPositions{};
    std::array<std::int32_t, lineCount> lineWritePositions{};
    std::array<std::int32_t, lineCount> lineLengths{};
    std::int32_t preDelayWrite = 0, preDelayLen = 1;

    std::array<float, lineCount> lineGains{};
    std::array<float, lineCount> dampingStates{};
    float dampingCoeff = 0.0f;
};
} // namespace mv::organ
