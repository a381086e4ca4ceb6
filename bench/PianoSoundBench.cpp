// The whole sound engine on the audio thread: a busy two-hand passage (left-hand broken chords,
// right-hand melody in thirds, the sustain pedal changed every bar) on the default instrument,
// posted from the "message thread" with time stamps and rendered through the device callback in
// 256-sample blocks at 48 kHz. Reports the real-time factor (audio time / CPU time) and the worst
// block time against the block's own duration (5.33 ms). The default instrument is the sampled
// grand when its bank is installed in the default folders, else the synthesised grand (row 0):
// the counter "row" says which one played.
#include "sound/PianoSound.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int deviceBlock = 256;
constexpr double seconds = 16.0;

class BenchDevice : public juce::AudioIODevice
{
public:
    BenchDevice()
        : juce::AudioIODevice ("bench", "bench")
    {
    }
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { deviceBlock }; }
    int getDefaultBufferSize() override { return deviceBlock; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return deviceBlock; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

struct Event
{
    double timeMs;
    int kind; // 0 note on, 1 note off, 2 pedal down, 3 pedal up
    int note;
    float velocity;
};

/** Sixteenth notes at 120 beats a minute in both hands, four chords a cycle. */
std::vector<Event> passage()
{
    std::vector<Event> events;
    const int roots[] = { 36, 41, 43, 38 };
    const int broken[] = { 0, 7, 12, 16, 19, 16, 12, 7 };
    const int melody[] = { 72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 74, 76, 79, 81, 79 };
    const double sixteenth = 125.0;
    for (int step = 0; step * sixteenth < seconds * 1000.0 - 500.0; ++step)
    {
        const double t = step * sixteenth;
        const int bar = step / 16;
        if (step % 16 == 0)
        {
            events.push_back ({ t, 3, 0, 0.0f });
            events.push_back ({ t + 20.0, 2, 0, 0.0f });
        }
        const int low = roots[bar % 4] + broken[step % 8];
        events.push_back ({ t, 0, low, 0.55f + 0.1f * (float) (step % 4 == 0) });
        events.push_back ({ t + sixteenth * 0.9, 1, low, 0.0f });
        const int high = melody[step % 16] + (bar % 2) * 2;
        for (int third : { 0, -4 })
        {
            events.push_back ({ t, 0, high + third, 0.7f });
            events.push_back ({ t + sixteenth * 1.8, 1, high + third, 0.0f });
        }
    }
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.timeMs < b.timeMs; });
    return events;
}

void wholeEngineTwoHands (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce; // the engine's fallback timer needs a message loop

    const auto events = passage();
    double worstBlockMs = 0.0, cpuSeconds = 0.0, audioSeconds = 0.0;
    int row = -1;
    for (auto _ : state)
    {
        mv::PianoSound sound;
        sound.waitUntilLoaded (20000);
        row = sound.currentInstrument();
        double now = 0.0;
        sound.setClock ([&now] { return now; });
        BenchDevice device;
        sound.audioDeviceAboutToStart (&device);

        std::vector<float> left (deviceBlock), right (deviceBlock);
        float* outputs[] = { left.data(), right.data() };
        size_t next = 0;
        const int blocks = (int) (seconds * rate / deviceBlock);
        for (int b = 0; b < blocks; ++b)
        {
            const double blockEndMs = (b + 1) * deviceBlock * 1000.0 / rate;
            // Messages posted while the previous block played land inside this one.
            for (; next < events.size() && events[next].timeMs < blockEndMs - deviceBlock * 1000.0 / rate;
                 ++next)
            {
                const auto& e = events[next];
                now = e.timeMs;
                switch (e.kind)
                {
                    case 0:
                        sound.noteOn (e.note, e.velocity);
                        break;
                    case 1:
                        sound.noteOff (e.note);
                        break;
                    case 2:
                        sound.setSustain (true);
                        break;
                    default:
                        sound.setSustain (false);
                        break;
                }
            }
            now = blockEndMs;
            const auto start = std::chrono::steady_clock::now();
            sound.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, deviceBlock, {});
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            cpuSeconds += took.count();
            worstBlockMs = std::max (worstBlockMs, took.count() * 1000.0);
            benchmark::DoNotOptimize (left.data());
        }
        audioSeconds += blocks * deviceBlock / rate;
    }
    state.counters["realTimeFactor"] = audioSeconds / cpuSeconds;
    state.counters["worstBlockMs"] = worstBlockMs;
    state.counters["blockMs"] = deviceBlock * 1000.0 / rate;
    state.counters["row"] = row;
}
} // namespace

BENCHMARK (wholeEngineTwoHands)->Unit (benchmark::kMillisecond)->Iterations (2);
