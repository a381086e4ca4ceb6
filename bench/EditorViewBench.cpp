// Cost of one paint of the score editor's continuous line at 1280 x 800 at the start, the middle
// and the end of a 100,000-note song with names, fingers, marks and a selection: the same at the
// end as at the start, since the visible notes, rests and marks are found by binary search and
// the rest list is built once.
#include "editor/EditorView.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
/** Three-note chords with fingers in the right hand (a whole note every 8 beats), an eighth-note
    bass with accidentals in the left, a chord symbol every bar and a marker every 4 bars. */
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
            song.notes.push_back ({ beat, i % 8 == 0 ? 4.0 : 1.0, chord[n] + (i % 5), 0, fingers[n] });
        for (int e = 0; e < 2 && (int) song.notes.size() < noteCount; ++e)
            song.notes.push_back ({ beat + 0.5 * e, 0.5, 36 + ((i * 2 + e) % 12), 1, 5 });
        if (i % 4 == 0)
            song.marks.push_back ({ beat, i % 16 == 0 ? "dolce" : "Cm7", i % 16 == 0 ? 1 : 0 });
    }
    song.sort();
    return song;
}

void paintTheLine (benchmark::State& state)
{
    // Never shut down: at exit the framework's shutdown would free objects the runtime's
    // static destructors have already freed.
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    const auto song = longSong (100000);
    mv::editor::EditorDocument document;
    document.loadSong (song, {});

    mv::editor::EditorView view (document);
    view.setBounds (0, 0, 1280, 800);
    const double end = document.song.notes.back().start;
    const double beat = std::floor (end * (double) state.range (0) / 100.0);
    view.reset (std::max (0.0, beat - 8.0));
    document.cursor = beat;
    document.selection.clear();
    for (size_t i = 0; i < document.song.notes.size() && document.selection.size() < 3; ++i)
        if (document.song.notes[i].start >= beat)
            document.selection.push_back (i);

    juce::Image image (juce::Image::ARGB, 1280, 800, true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false); // clefs and rests built before timing
    for (auto _ : state)
        view.paintEntireComponent (g, false);
    state.counters["firstBeat"] = view.firstBeat;
}
} // namespace

BENCHMARK (paintTheLine)->Arg (0)->Arg (50)->Arg (100)->Unit (benchmark::kMillisecond);
