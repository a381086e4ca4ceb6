// Cost of showing the main screen: building the non-interactive screen (songs, views, widgets,
// first song loaded) and painting its first frame at 1280 x 800, as the snapshot mode does.
#include "app/MainComponent.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
void buildTheScreen (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        mv::MainComponent screen (false);
        screen.setSize (1280, 800);
        benchmark::DoNotOptimize (screen.songs.size());
    }
}
BENCHMARK (buildTheScreen)->Unit (benchmark::kMillisecond);

void paintTheFirstFrame (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    mv::MainComponent screen (false);
    screen.setSize (1280, 800);
    screen.setDisplayMode ((int) state.range (0));
    for (auto _ : state)
    {
        auto image = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (paintTheFirstFrame)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Unit (benchmark::kMillisecond);
} // namespace
