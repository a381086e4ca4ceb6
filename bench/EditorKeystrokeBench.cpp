// One letter key in the score editor on a 100,000-note two-hand song, as the learner types it:
// the screen's key handling, the note written over what is at the cursor, and the refresh that
// follows (status line with the measure-fill check, side panel, buttons, page relayout). Both
// views are measured; the paint that follows is the views' own benchmarks' concern. The undo
// that puts the song back between keys is not timed. Then the page relayout alone after one
// note written in the middle of the song, as the paged view makes it after every edit.
#include "editor/PageView.h"
#include "editor/ScoreEditor.h"

#include "i18n/Translation.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
/** JUCE for the whole run, never shut down: shutting down at exit would run after the
    framework's own statics of shutdown are gone. */
void keepJuceUp()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

/** 60,000 right-hand eighths and sixteenths and 40,000 left-hand quarters and chords, with a
    gap or an overlap now and then so that the status line has findings to report. */
const mv::Song& largeSong()
{
    static const mv::Song song = []
    {
        mv::Song s;
        s.title = "Grande partition";
        s.setTimeSignature (4, 4);
        std::mt19937 random (58);

        double beat = 0.0;
        for (int i = 0; i < 60000; ++i)
        {
            mv::SongNote n;
            n.start = beat;
            n.length = random() % 4 == 0 ? 0.25 : 0.5;
            n.pitch = 60 + (int) (random() % 24);
            if (random() % 97 == 0)
                n.length += 0.25;
            s.notes.push_back (n);
            beat += random() % 89 == 0 ? n.length + 0.5 : (n.length > 0.5 ? 0.5 : n.length);
        }

        beat = 0.0;
        for (int i = 0; i < 40000;)
        {
            const int chord = random() % 3 == 0 ? 2 : 1;
            for (int k = 0; k < chord && i < 40000; ++k, ++i)
            {
                mv::SongNote n;
                n.start = beat;
                n.length = 1.0;
                n.pitch = 36 + 7 * k + (int) (random() % 12);
                n.hand = 1;
                s.notes.push_back (n);
            }
            beat += 1.0;
        }
        s.sort();
        return s;
    }();
    return song;
}

void letterKeyOnLargeSong (benchmark::State& state)
{
    keepJuceUp();
    mv::i18n::setLanguage ("fr");
    mv::editor::ScoreEditor editor;
    editor.setSize (1280, 800);
    editor.setPagedView (state.range (0) == 1);
    editor.edit (largeSong(), {});
    editor.document.inputMode = true;

    const juce::KeyPress key ('e', juce::ModifierKeys(), 'e');
    for (auto _ : state)
    {
        state.PauseTiming();
        editor.document.cursor = 12000.0; // the middle of the song
        editor.document.selection.clear();
        state.ResumeTiming();

        if (!editor.keyPressed (key))
            state.SkipWithError ("the key was not used");

        state.PauseTiming();
        editor.document.undo();
        state.ResumeTiming();
    }
    state.counters["notes"] = (double) editor.document.song.notes.size();
    state.SetLabel (state.range (0) == 1 ? "pages" : "continuous line");
}
BENCHMARK (letterKeyOnLargeSong)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

void relayoutAfterOneEdit (benchmark::State& state)
{
    keepJuceUp();
    mv::editor::EditorDocument document;
    document.loadSong (largeSong(), {});
    mv::editor::PageView pages (document);
    pages.setSize (1280, 800);
    pages.relayout();
    for (auto _ : state)
    {
        state.PauseTiming();
        document.cursor = 12000.0;
        if (!document.writeNote (67, 0))
            state.SkipWithError ("the note was not written");
        state.ResumeTiming();

        pages.relayout();

        state.PauseTiming();
        document.undo();
        pages.relayout();
        state.ResumeTiming();
    }
    state.counters["notes"] = (double) document.song.notes.size();
    state.counters["pages"] = (double) pages.layout.pageCount;
}
BENCHMARK (relayoutAfterOneEdit)->Unit (benchmark::kMillisecond);
} // namespace
