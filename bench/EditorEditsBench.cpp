// The editor's per-key work on a 100,000-note two-hand song: the measure-fill check the status
// line runs after every key, and one note written and undone in the middle of the song.
#include "editor/EditorDocument.h"
#include "editor/MeasureFill.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
/** 60,000 right-hand eighths and sixteenths and 40,000 left-hand quarters and chords, with a
    gap or an overlap now and then so that the check has findings to report. */
const mv::Song& largeSong()
{
    static const mv::Song song = []
    {
        mv::Song s;
        s.setTimeSignature (4, 4);
        std::mt19937 random (48);

        double beat = 0.0;
        for (int i = 0; i < 60000; ++i)
        {
            mv::SongNote n;
            n.start = beat;
            n.length = random() % 4 == 0 ? 0.25 : 0.5;
            n.pitch = 60 + (int) (random() % 24);
            if (random() % 97 == 0)
                n.length += 0.25; // too full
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
            beat += random() % 53 == 0 ? 1.0 + 1.0 / 3.0 : 1.0;
        }
        s.sort();
        return s;
    }();
    return song;
}

void measureFillOnLargeSong (benchmark::State& state)
{
    const auto& song = largeSong();
    size_t findings = 0;
    for (auto _ : state)
    {
        auto issues = mv::editor::measureFill (song);
        findings = issues.size();
        benchmark::DoNotOptimize (issues);
    }
    state.counters["notes"] = (double) song.notes.size();
    state.counters["findings"] = (double) findings;
}
BENCHMARK (measureFillOnLargeSong)->Unit (benchmark::kMillisecond);

void writeAndUndoNoteOnLargeSong (benchmark::State& state)
{
    mv::editor::EditorDocument document;
    document.loadSong (largeSong(), {});
    for (auto _ : state)
    {
        document.cursor = 12000.0;
        if (!document.writeNote (67, 0) || !document.undo())
            state.SkipWithError ("the edit or its undo failed");
    }
    state.counters["notes"] = (double) document.song.notes.size();
}
BENCHMARK (writeAndUndoNoteOnLargeSong)->Unit (benchmark::kMicrosecond);
} // namespace
