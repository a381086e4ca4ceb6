// Cost of showing the main screen: building the non-interactive screen (songs, views, widgets,
// first song loaded) and painting its first frame at 1280 x 800, as the snapshot mode does; and
// repainting it in the languages whose scripts are shaped (Arabic, Thai, Japanese, Traditional
// Chinese) against French, with the shaped-text cache warm: the shaped languages should stay
// within 1.5 times the French figure.
#include "MainScreenTexts.h"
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

// Both at once, as at start-up: a new screen each time and its first frame painted.
void buildAndPaintTheFirstFrame (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        mv::MainComponent screen (false);
        screen.setSize (1280, 800);
        auto image = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (buildAndPaintTheFirstFrame)->Unit (benchmark::kMillisecond);

// Arguments: the language (index into mv::benchtexts::languages) and the display mode.
void repaintInLanguage (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    const int language = (int) state.range (0);
    mv::benchtexts::useLanguage (language);
    {
        mv::MainComponent screen (false);
        screen.setSize (1280, 800);
        screen.setDisplayMode ((int) state.range (1));
        juce::Image image (juce::Image::ARGB, 1280, 800, true);
        juce::Graphics g (image);
        screen.paintEntireComponent (g, false); // the cache warm
        for (auto _ : state)
        {
            screen.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (0, 0));
        }
    }
    state.SetLabel (mv::benchtexts::languages[language]);
    mv::i18n::setLanguage ("fr");
}
BENCHMARK (repaintInLanguage)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, mv::benchtexts::languageCount - 1, 1), { 1, 3 } })
    ->Unit (benchmark::kMillisecond);
} // namespace
