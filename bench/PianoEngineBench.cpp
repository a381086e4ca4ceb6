// Cost of the whole piano engine (voices, buses, both reverberation stages, tone, DC blocker, clip)
// for a dense passage of 64 held notes at 48 kHz, once from a sample bank written for the
// benchmark and once with the synthesised grand. "realtime" is seconds of audio per CPU second.
#include "sound/PianoEngine.h"
#include "sound/sampled/BankLoader.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
constexpr double rate = 48000.0;

/** A bank of 30 two-second samples (a decaying tone each), one per three keys. */
std::filesystem::path writeBenchBank (const std::filesystem::path& root)
{
    const auto folder = root / "salamander";
    std::filesystem::create_directories (folder);
    std::ofstream text (folder / "instrument.txt", std::ios::binary);
    std::ofstream samples (folder / "samples.bin", std::ios::binary);
    text << "ktr-piano-instrument\nname Bench\n";
    constexpr int frames = 96000;
    for (int i = 0; i < 30; ++i)
    {
        // Sample i covers keys 21 + 3i to 23 + 3i, so the ranges adjoin without gaps: the first
        // takes 21 to 23, the last 108 to 110.
        const int key = 21 + 3 * i;
        // The second number is the start in frames, not bytes: sample 2 starts at 192000. It holds
        // only while the samples are written back to back in this order.
        text << "sample " << i << " " << (uint64_t) i * frames << " " << frames << " 48000\n";
        text << "region s=" << i << " key=" << key << "," << key + 2 << " kc=" << key
             << " env=0,0,0,100,0.3\n";
        const double f = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        for (int n = 0; n < frames; ++n)
        {
            // The peak of 12000 fits 16 bits, and the decay leaves about 1089 of it at the last
            // frame.
            const auto v = (int16_t) std::lround (12000.0 * std::exp (-n / 40000.0)
                                                  * std::sin (2.0 * M_PI * f * n / rate));
            // One frame is the same 16-bit value twice, low byte first.
            const char bytes[4] = { (char) (v & 0xff), (char) ((v >> 8) & 0xff), (char) (v & 0xff),
                                    (char) ((v >> 8) & 0xff) };
            samples.write (bytes, 4);
        }
    }
    // Returning closes both streams, so the files are complete before the loader is built.
    return root;
}

void renderDensePassage (benchmark::State& state)
{
    const int model = (int) state.range (0);
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qp-bench-bank", "", false);
    const std::filesystem::path rootPath = root.getFullPathName().toStdString();
    auto loader = std::make_unique<mv::BankLoader> (
        std::vector<std::filesystem::path>{ writeBenchBank (rootPath) }, false);
    auto engine = std::make_unique<mv::PianoEngine>();
    engine->setBankLoader (loader.get());
    engine->prepare (rate);
    engine->setModel (model);
    // Row 4 is requested for both arguments, so the row 0 run has the bank loaded too.
    loader->request (4);
    loader->runOnce();

    float left[512], right[512];
    engine->render (left, right, 64); // hands the bank over
    for (auto _ : state)
    {
        state.PauseTiming();
        engine->handleMessage (0xb0, 64, 127);
        for (int i = 0; i < 64; ++i)
            engine->handleMessage (0x90, (uint8_t) (30 + i), 90);
        state.ResumeTiming();
        // 48000 / 512 is 93.75, so 94 blocks run: 48128 frames, slightly over one second.
        for (int pos = 0; pos < (int) rate; pos += 512)
        {
            std::fill_n (left, 512, 0.0f);
            std::fill_n (right, 512, 0.0f);
            engine->render (left, right, 512);
            benchmark::DoNotOptimize (left[0]);
        }
        state.PauseTiming();
        // Read before the pedal and keys are released, while the notes are still held.
        state.counters["voices_at_end"] =
            model <= 2 ? engine->modal().activeVoices() : engine->sampled().activeVoices();
        engine->handleMessage (0xb0, 64, 0);
        for (int i = 0; i < 64; ++i)
            engine->handleMessage (0x80, (uint8_t) (30 + i), 0);
        state.ResumeTiming();
    }
    // Each iteration renders about one second of audio, so iterations per CPU second give the
    // factor: 100 iterations in 2 s read as 50.
    state.counters["realtime"] =
        benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    // The engine holds a raw pointer to the loader, so it goes first; the bank folder is deleted
    // once both are gone.
    engine.reset();
    loader.reset();
    root.deleteRecursively();
}
BENCHMARK (renderDensePassage)->Arg (4)->Arg (0)->Unit (benchmark::kMillisecond);
} // namespace
