// Cost of one paint of the on-screen keyboard at its size in a 1280 x 800 window, with a chord
// expected and two keys held: the same for a short song and a very long one, since a paint
// reads only the notes expected now. The same for the whole keyboard panel, and its tick.
#include "viewshot/ViewKinds.h"
#include "viewshot/ViewScene.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
/** Chords of three notes with fingers in the right hand over a bass in the left, a beat each. */
mv::Song longSong (int noteCount)
{
    mv::Song song;
    song.tempo = 120.0;
    const int chord[] = { 60, 64, 67 }, fingers[] = { 1, 3, 5 };
    for (int i = 0; (int) song.notes.size() < noteCount; ++i)
    {
        const double beat = i;
        for (int n = 0; n < 3 && (int) song.notes.size() < noteCount; ++n)
            song.notes.push_back ({ beat, 1.0, chord[n] + (i % 5), 0, fingers[n] });
        if ((int) song.notes.size() < noteCount)
            song.notes.push_back ({ beat, 1.0, 36 + (i % 12), 1, 5 });
    }
    return song;
}

void paintTheKeyboard (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce; // the keyboard starts a timer

    const auto song = longSong ((int) state.range (0));
    mv::ViewSceneSettings settings;
    settings.beat = std::floor (song.notes.back().start / 2.0); // half-way, a chord expected
    mv::ViewScene scene (song, settings);
    scene.lesson.heldKeys[50] = scene.lesson.heldKeys[52] = true;
    scene.keyboardState.noteOn (1, 50, 1.0f);
    scene.keyboardState.noteOn (1, 52, 1.0f);

    auto view = mv::buildKeyboardView (scene, 1280, 200);
    juce::Image image (juce::Image::ARGB, 1280, 200, true);
    juce::Graphics g (image);
    for (auto _ : state)
        view->paintEntireComponent (g, false);

    state.counters["expected"] = (double) scene.lesson.expectedNotes().size();
}
BENCHMARK (paintTheKeyboard)->Arg (1000)->Arg (100000)->Unit (benchmark::kMicrosecond);

/** The whole keyboard panel, keys and control bar, at its size in a 1280 x 800 window. */
void paintTheKeyboardPanel (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;

    const auto song = longSong ((int) state.range (0));
    mv::ViewSceneSettings settings;
    settings.beat = std::floor (song.notes.back().start / 2.0);
    mv::ViewScene scene (song, settings);
    scene.lesson.heldKeys[50] = scene.lesson.heldKeys[52] = true;
    scene.keyboardState.noteOn (1, 50, 1.0f);
    scene.keyboardState.noteOn (1, 52, 1.0f);

    auto panel = mv::buildKeyboardPanel (scene, 1280, 242);
    juce::Image image (juce::Image::ARGB, 1280, 242, true);
    juce::Graphics g (image);
    for (auto _ : state)
        panel->paintEntireComponent (g, false);
}
BENCHMARK (paintTheKeyboardPanel)->Arg (1000)->Arg (100000)->Unit (benchmark::kMicrosecond);

/** A tick with nothing to follow or ease: no layout and no repaint. */
void advanceTheSettledPanel (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;

    const auto song = longSong ((int) state.range (0));
    mv::ViewSceneSettings settings;
    settings.beat = std::floor (song.notes.back().start / 2.0);
    mv::ViewScene scene (song, settings);
    auto panel = mv::buildKeyboardPanel (scene, 1280, 242);
    for (auto _ : state)
        panel->advance (1.0 / 60.0);
}
BENCHMARK (advanceTheSettledPanel)->Arg (100000)->Unit (benchmark::kMicrosecond);
} // namespace
