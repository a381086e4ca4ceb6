// Cost of one paint of the staff score at 1280 x 800, half-way through a song, both hands
// practised, names on, a key signature of three flats drawn in "key" mode, song marks, a chord
// row and a chord expected: the same for a short song and a very long one, since a paint finds
// what is in view by binary search and the accidental and rest lists are cached.
#include "AllocationCount.h"
#include "viewshot/ViewKinds.h"
#include "viewshot/ViewScene.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
/** Three-note chords with fingers in the right hand, an eighth-note bass with accidentals in the
    left, a marker every 4 bars. */
mv::Song longSong (int noteCount)
{
    mv::Song song;
    song.tempo = 120.0;
    song.keyFifths = -3;
    song.setTimeSignature (4, 4);
    const int chord[] = { 60, 63, 67 }, fingers[] = { 1, 3, 5 };
    for (int i = 0; (int) song.notes.size() < noteCount; ++i)
    {
        const double beat = i;
        for (int n = 0; n < 3 && (int) song.notes.size() < noteCount; ++n)
            song.notes.push_back ({ beat, 1.0, chord[n] + (i % 5), 0, fingers[n] });
        for (int e = 0; e < 2 && (int) song.notes.size() < noteCount; ++e)
            song.notes.push_back ({ beat + 0.5 * e, 0.5, 36 + ((i * 2 + e) % 12), 1, 5 });
        if (i % 16 == 0)
            song.marks.push_back ({ beat, "dolce", mv::SongMark::textMarker });
    }
    return song;
}

/** The framework for the whole run, never shut down: shut down at exit, after the statics its
    shutdown uses were gone, it crashed once the results were written. */
void keepJuceUp() { [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI(); }

void paintTheScore (benchmark::State& state, int width)
{
    keepJuceUp();

    const auto song = longSong ((int) state.range (0));
    mv::ViewSceneSettings settings;
    settings.beat = std::floor (song.notes.back().start / 2.0); // half-way, a chord expected
    settings.score.accidentals = 1;
    mv::ViewScene scene (song, settings);

    auto view = mv::buildScoreView (scene, width, 800);
    view->chordRow.clear();
    for (int beat = 0; beat < (int) song.notes.back().start; beat += 2)
        view->chordRow.emplace_back ((double) beat, beat % 4 == 0 ? "Cm" : "Ab7");
    view->showNoteNames = true;

    juce::Image image (juce::Image::ARGB, width, 800, true);
    juce::Graphics g (image);
    view->paintEntireComponent (g, false); // clefs and caches built before timing
    const auto allocationsBefore = allocationcount::now();
    for (auto _ : state)
        view->paintEntireComponent (g, false);

    // What the paint allocates, through the framework's drawing too: the heads, bars, names and
    // signs of the notes in view are drawn in a few shapes, so this stays the same however
    // many notes the passage holds (see paintAWiderScore).
    state.counters["allocations"] = benchmark::Counter ((double) (allocationcount::now() - allocationsBefore),
                                                        benchmark::Counter::kAvgIterations);

    state.counters["expected"] = (double) scene.lesson.expectedNotes().size();
    state.counters["waiting"] = scene.lesson.waiting ? 1.0 : 0.0;
    mv::ScoreView::Drawn drawn;
    view->record = &drawn;
    view->paintEntireComponent (g, false);
    view->record = nullptr;
    state.counters["heads"] = (double) drawn.heads.size();
    state.counters["names"] = (double) drawn.names.size();
}

void paintTheScore (benchmark::State& state) { paintTheScore (state, 1280); }
BENCHMARK (paintTheScore)->Arg (1000)->Arg (100000)->Unit (benchmark::kMicrosecond);

/** The same twice as wide, twice the notes in view: as many allocations per paint. */
void paintAWiderScore (benchmark::State& state) { paintTheScore (state, 2560); }
BENCHMARK (paintAWiderScore)->Arg (100000)->Unit (benchmark::kMicrosecond);

/** The first paint after a new song: accidental and rest lists built from scratch. */
void paintAfterANewSong (benchmark::State& state)
{
    keepJuceUp();

    const auto song = longSong ((int) state.range (0));
    mv::ViewSceneSettings settings;
    settings.beat = std::floor (song.notes.back().start / 2.0);
    settings.score.accidentals = 1;
    mv::ViewScene scene (song, settings);

    juce::Image image (juce::Image::ARGB, 1280, 800, true);
    juce::Graphics g (image);
    for (auto _ : state)
    {
        mv::ScoreView view (&scene.lesson);
        view.scoreOptions = settings.score;
        view.setBounds (0, 0, 1280, 800);
        view.paintEntireComponent (g, false);
    }
}
BENCHMARK (paintAfterANewSong)->Arg (100000)->Unit (benchmark::kMillisecond);
} // namespace
