// Rest layout of a song at the note limit: the score view asks for it on every song change.
#include "song/SongLimits.h"
#include "song/SongRests.h"

#include <benchmark/benchmark.h>

namespace
{
mv::Song songAtTheNoteLimit()
{
    // Two hands of 50,000 notes each, with gaps of every size up to two bars.
    mv::Song song;
    double right = 0.0, left = 0.0;
    for (int i = 0; i < mv::maxSongNotes; ++i)
    {
        mv::SongNote note;
        note.hand = i % 2;
        auto& at = note.hand == 0 ? right : left;
        note.start = at;
        note.length = 0.25 * (1 + i % 3);
        at += note.length + 0.25 * (i % 7) * (i % 5 == 0 ? 8 : 1) / 4.0;
        song.notes.push_back (note);
    }
    song.sort();
    return song;
}

void restsOfBothHandsAtTheNoteLimit (benchmark::State& state)
{
    const auto song = songAtTheNoteLimit();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (mv::restsForHand (song, 0));
        benchmark::DoNotOptimize (mv::restsForHand (song, 1));
    }
}
BENCHMARK (restsOfBothHandsAtTheNoteLimit)->Unit (benchmark::kMillisecond);
} // namespace
