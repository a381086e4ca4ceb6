// The paged view on a 100,000-note song (about 1,600 systems on 320 pages): relayout after one
// edit, which keeps every system view and only hands on ranges, and one paint of the visible
// part of the pages at 1280 x 800, half-way through the song.
#include "editor/PageView.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
/** A three-note chord in the right hand and a bass note in the left on every beat. */
mv::Song longSong (int noteCount)
{
    mv::Song song;
    song.tempo = 100.0;
    song.setTimeSignature (4, 4);
    const int chord[] = { 60, 64, 67 };
    for (int i = 0; (int) song.notes.size() < noteCount; ++i)
    {
        for (int n = 0; n < 3 && (int) song.notes.size() < noteCount; ++n)
            song.notes.push_back ({ (double) i, 1.0, chord[n] + (i % 5), 0, 0 });
        if ((int) song.notes.size() < noteCount)
            song.notes.push_back ({ (double) i, 1.0, 36 + (i % 12), 1, 0 });
    }
    return song;
}

struct Scene
{
    explicit Scene (int noteCount)
    {
        document.loadSong (longSong (noteCount), {});
        view = std::make_unique<mv::editor::PageView> (document);
        view->setBounds (0, 0, 1280, 800);
    }
    juce::ScopedJuceInitialiser_GUI juce;
    mv::editor::EditorDocument document;
    std::unique_ptr<mv::editor::PageView> view;
};

void relayoutAfterAnEdit (benchmark::State& state)
{
    Scene scene ((int) state.range (0));
    auto& notes = scene.document.song.notes;
    const size_t middle = notes.size() / 2;
    for (auto _ : state)
    {
        notes[middle].pitch ^= 1; // a note changed, as an edit would
        ++scene.document.changeCount;
        scene.view->relayout();
    }
    state.counters["systems"] = (double) scene.view->systemViews.size();
    state.counters["pages"] = (double) scene.view->layout.pageCount;
}
BENCHMARK (relayoutAfterAnEdit)->Arg (1000)->Arg (100000)->Unit (benchmark::kMillisecond);

void paintTheVisiblePages (benchmark::State& state)
{
    Scene scene ((int) state.range (0));
    scene.view->showBeat (scene.document.song.notes.back().start / 2.0);

    juce::Image image (juce::Image::ARGB, 1280, 800, true);
    juce::Graphics g (image);
    scene.view->paintEntireComponent (g, false); // clefs and rest lists built before timing
    for (auto _ : state)
        scene.view->paintEntireComponent (g, false);
}
BENCHMARK (paintTheVisiblePages)->Arg (1000)->Arg (100000)->Unit (benchmark::kMillisecond);
} // namespace
