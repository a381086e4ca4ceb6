// Cost of the microphone note detector per second of 48 kHz sound: it runs on its own thread
// beside the audio and must stay a small fraction of one core.
#include "../tests/practice/microphone/TestSignals.h"
#include "practice/microphone/Detector.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;

// Four seconds of busy playing: a note or a chord every 250 ms over a noisy room.
std::vector<float> busyPlaying()
{
    std::vector<float> signal ((size_t) (4.0 * sampleRate), 0.0f);
    const int keys[][3] = { { 60, 64, 67 }, { 62, 0, 0 }, { 64, 0, 0 }, { 65, 69, 72 },
                            { 67, 0, 0 },   { 48, 0, 0 }, { 71, 0, 0 }, { 72, 76, 79 } };
    uint32_t seed = 1;

    for (int i = 0; i < 16; ++i)
        for (int key : keys[i % 8])
            if (key > 0)
                mv::mictest::addPianoNote (signal, sampleRate, { key, 0.25 * i, 0.4 }, seed++);

    mv::mictest::addNoise (signal, 0.002f);
    return signal;
}

void detectorPerSecondOfSound (benchmark::State& state)
{
    static const auto signal = busyPlaying();
    const int block = 256;

    for (auto _ : state)
    {
        // Built when the microphone opens, not while it listens: not timed.
        state.PauseTiming();
        mv::mic::NoteDetector detector (sampleRate, mv::mic::Result());
        detector.setExpected ({ 48, 60, 62, 64, 65, 67, 69, 71, 72, 76, 79 });
        std::vector<mv::mic::MicNote> out;
        out.reserve (256);
        state.ResumeTiming();

        for (size_t i = 0; i + block <= signal.size(); i += block)
        {
            out.clear();
            detector.process (signal.data() + i, block, out);
        }

        benchmark::DoNotOptimize (out.data());
    }

    // Time per iteration / 4 = cost of one second of sound.
    state.counters["seconds of sound"] = benchmark::Counter (4.0 * (double) state.iterations());
    state.SetLabel ("4 s of sound per iteration");
}
BENCHMARK (detectorPerSecondOfSound)->Unit (benchmark::kMillisecond);

void silencePerSecond (benchmark::State& state)
{
    const std::vector<float> silence ((size_t) sampleRate, 0.0f);

    for (auto _ : state)
    {
        state.PauseTiming();
        mv::mic::NoteDetector detector (sampleRate, mv::mic::Result());
        std::vector<mv::mic::MicNote> out;
        state.ResumeTiming();

        for (size_t i = 0; i + 256 <= silence.size(); i += 256)
            detector.process (silence.data() + i, 256, out);

        benchmark::DoNotOptimize (out.data());
    }
}
BENCHMARK (silencePerSecond)->Unit (benchmark::kMillisecond);

// What opening the microphone costs: the key templates of both frames and their overlaps.
void construction (benchmark::State& state)
{
    for (auto _ : state)
    {
        mv::mic::NoteDetector detector (sampleRate, mv::mic::Result());
        benchmark::DoNotOptimize (&detector);
    }
}
BENCHMARK (construction)->Unit (benchmark::kMillisecond);
} // namespace
