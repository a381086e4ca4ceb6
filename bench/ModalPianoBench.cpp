// Cost of the synthesised piano's mode loop: 64 sustained voices at 48 kHz, rendered in the piano
// engine's 64-sample sub-blocks. The "realtime" counter is seconds of audio per second of CPU.
#include "sound/modal/ModalPiano.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void renderSustainedModalVoices (benchmark::State& state)
{
    const int model = (int) state.range (0);
    constexpr double rate = 48000.0;
    auto piano = std::make_unique<mv::ModalPiano>();
    mv::ModalVoiceParameters parameters;
    parameters.model = model;
    parameters.sustainLength = 4.0; // keeps every voice sounding through the measured second

    float l[64], r[64], el[64], er[64], send[64];
    const mv::ModalBuses buses{ l, r, el, er, send };
    for (auto _ : state)
    {
        state.PauseTiming();
        piano->prepare (rate);
        for (int i = 0; i < 64; ++i)
            piano->noteOn (28 + i, 0.8, parameters);
        state.ResumeTiming();
        for (int pos = 0; pos < (int) rate; pos += 64)
        {
            for (float* bus : { l, r, el, er, send })
                std::fill_n (bus, 64, 0.0f);
            piano->render (buses, 64);
            benchmark::DoNotOptimize (l[0]);
        }
        state.counters["voices_at_end"] = piano->activeVoices();
    }
    state.counters["realtime"] =
        benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (renderSustainedModalVoices)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
