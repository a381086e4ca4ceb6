// Cost of the organ on the audio thread: four divisions each holding a ten-note chord with a full
// registration, rendered in device blocks of 512 samples at 48 kHz. The real-time factor is the
// rendered audio time divided by the time it took (above 1 keeps up with the device).
#include "sound/organ/DivisionSynth.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
using mv::organ::DivisionSynth;
using mv::organ::Registration;

constexpr double rate = 48000.0;
constexpr int deviceBlock = 512;

Registration fullRegistration (int which)
{
    if (which >= 0)
        return mv::organ::applyRegistration (which);
    Registration tutti; // every stop drawn
    tutti.stopLevels.fill (1.0);
    return tutti;
}

void renderFourDivisions (benchmark::State& state)
{
    const int which = (int) state.range (0);
    std::vector<std::unique_ptr<DivisionSynth>> divisions;
    const int chordRoots[] = { 48, 55, 60, 28 }; // great, swell, positive, pedal
    for (int d = 0; d < 4; ++d)
    {
        auto division = std::make_unique<DivisionSynth>();
        division->prepare (rate);
        division->setRegistration (fullRegistration (which));
        for (int k = 0; k < 10; ++k)
            division->noteOn (chordRoots[d] + 2 * k, 1.0f);
        divisions.push_back (std::move (division));
    }

    std::vector<float> left (deviceBlock), right (deviceBlock), mixLeft (deviceBlock), mixRight (deviceBlock);
    // Let every pipe speak before measuring.
    for (int i = 0; i < (int) (rate / deviceBlock); ++i)
        for (auto& d : divisions)
            d->render (left.data(), right.data(), deviceBlock);

    std::int64_t samples = 0;
    for (auto _ : state)
    {
        std::fill (mixLeft.begin(), mixLeft.end(), 0.0f);
        std::fill (mixRight.begin(), mixRight.end(), 0.0f);
        for (auto& d : divisions)
        {
            d->render (left.data(), right.data(), deviceBlock);
            for (int i = 0; i < deviceBlock; ++i)
            {
                mixLeft[(std::size_t) i] += 0.7f * left[(std::size_t) i];
                mixRight[(std::size_t) i] += 0.7f * right[(std::size_t) i];
            }
        }
        benchmark::DoNotOptimize (mixLeft.data());
        benchmark::DoNotOptimize (mixRight.data());
        samples += deviceBlock;
    }

    state.SetItemsProcessed (samples);
    state.counters["realTimeFactor"] =
        benchmark::Counter ((double) samples / rate, benchmark::Counter::kIsRate);
}
// -1: every stop (14 ranks a key); 2: plein-jeu; 3: grand-jeu.
BENCHMARK (renderFourDivisions)->Arg (-1)->Arg (2)->Arg (3)->Unit (benchmark::kMillisecond);
} // namespace
