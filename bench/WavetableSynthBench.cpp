// Cost of the wavetable synthesiser: the one-off build of its wavetable bank, and the real-time
// factor of sixteen voices with unison on both oscillators (seconds of sound per second of work).
#include "sound/synthesiser/Presets.h"
#include "sound/synthesiser/WavetableSynth.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void buildWavetableBank (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto family = vesk::sarnel::WavetableBank::makeFamily (
            "Basic",
            [] (double p, vesk::sarnel::Spectrum& s)
            {
                s.addHarmonic (1, 1.0 - p);
                for (int k = 2; k <= 1023; ++k)
                    s.addHarmonic (k, p * 2.0 / (k * 3.14159265358979323846));
            });
        benchmark::DoNotOptimize (family.samples.data());
    }
    state.counters["wholeBankSeconds"] = vesk::sarnel::WavetableBank::instance().buildSeconds();
}
BENCHMARK (buildWavetableBank)->Unit (benchmark::kMillisecond);

void sixteenUnisonVoices (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    auto synth = std::make_unique<vesk::sarnel::Synth>();
    synth->prepare (rate);
    auto preset = vesk::sarnel::makePreset (9); // unison 8 + 6, delay and reverb
    preset[vesk::sarnel::param::voicePolyphony] = 16;
    preset[vesk::sarnel::param::env1Sustain] = 1.0;
    synth->setPreset (preset);
    for (int i = 0; i < 16; ++i)
        synth->noteOn (36 + 3 * i, 0.8f);

    std::vector<float> left (block), right (block);
    for (auto _ : state)
    {
        synth->render (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
    }

    const double seconds = (double) state.iterations() * block / rate;
    state.counters["realTimeFactor"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}
BENCHMARK (sixteenUnisonVoices);
} // namespace
