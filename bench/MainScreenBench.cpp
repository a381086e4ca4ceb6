// Cost of showing the main screen: building the non-interactive screen (songs, views, widgets,
// first song loaded) and painting its first frame at 1280 x 800, as the snapshot mode does; and
// repainting it in the languages whose scripts are shaped (Arabic, Thai, Japanese, Traditional
// Chinese) against French, with the shaped-text cache warm: the shaped languages should stay
// within 1.5 times the French figure.
#include "MainScreenTexts.h"
#include "app/mainscreen/MainComponent.h"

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

namespace
{
/** A long piece: 100,000 notes, four a beat, both hands. */
mv::Song hundredThousandNotes()
{
    mv::Song song;
    song.title = "Long";
    song.tempo = 120.0;
    juce::Random random (3);
    for (int i = 0; i < 100000; ++i)
    {
        mv::SongNote note;
        note.start = i * 0.25;
        note.length = 0.5;
        note.hand = i % 2;
        note.pitch = note.hand == 0 ? 60 + random.nextInt (24) : 36 + random.nextInt (24);
        song.notes.push_back (note);
    }
    return song;
}

/** The screen playing the long piece in real time on a clock the benchmark moves. */
struct PlayingScreen
{
    double clockMs = 0.0;
    std::unique_ptr<mv::MainComponent> screen;

    explicit PlayingScreen (int display)
    {
        mv::MainComponent::Options options;
        options.tickClock = [this] { return clockMs; };
        screen = std::make_unique<mv::MainComponent> (options);
        screen->setSize (1280, 800);
        screen->openSong (hundredThousandNotes(), false);
        screen->setDisplayMode (display);
        screen->setPlayMode (mv::Lesson::realTimeMode);
        screen->setPlaying (true);
        for (int i = 0; i < 600; ++i) // ten seconds in: past the lead-in, notes on screen
            tick();
    }

    void tick()
    {
        clockMs += 1000.0 / 60.0;
        screen->timerCallback();
    }
};

/** JUCE for the whole run, never shut down: shutting down at exit would run after the
    framework's own statics of shutdown are gone. */
void keepJuceUp()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

void tickAndPaint (benchmark::State& state)
{
    keepJuceUp();
    PlayingScreen playing ((int) state.range (0));
    for (auto _ : state)
    {
        playing.tick();
        auto image = playing.screen->createComponentSnapshot (playing.screen->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (tickAndPaint)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Unit (benchmark::kMillisecond);

/** The same into one image kept from frame to frame, as a window paints into its backing
    image: a tick and a repaint of the whole screen (every view shown) at 1280 x 800. */
void tickAndRepaint (benchmark::State& state)
{
    keepJuceUp();
    PlayingScreen playing ((int) state.range (0));
    auto& screen = *playing.screen;
    juce::Image image (juce::Image::ARGB, screen.getWidth(), screen.getHeight(), true);
    juce::Graphics g (image);
    for (auto _ : state)
    {
        playing.tick();
        screen.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (tickAndRepaint)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Unit (benchmark::kMillisecond);

void tickAlone (benchmark::State& state)
{
    keepJuceUp();
    PlayingScreen playing ((int) state.range (0));
    for (auto _ : state)
        playing.tick();
}
BENCHMARK (tickAlone)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
/** A tick of a stopped lesson with nothing moving: what a program left open pays 60 times a
    second besides painting. Argument: the display. */
void tickWhileStopped (benchmark::State& state)
{
    keepJuceUp();
    PlayingScreen playing ((int) state.range (0));
    playing.screen->setPlaying (false);
    for (int i = 0; i < 120; ++i) // the keyboard settles, the effects fade
        playing.tick();
    for (auto _ : state)
        playing.tick();
}
BENCHMARK (tickWhileStopped)->Arg (1)->Arg (2)->Arg (3)->Arg (4)->Unit (benchmark::kMicrosecond);
} // namespace
