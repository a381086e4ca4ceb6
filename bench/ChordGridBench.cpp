// Chord grid of a song at the note limit, recognised from its notes: the main screen rebuilds it
// on every change of song or chord options.
#include "song/SongLimits.h"
#include "song/chords/Grid.h"

#include <benchmark/benchmark.h>

namespace
{
mv::Song songAtTheNoteLimit()
{
    // Broken chords in the right hand over a held bass, a new harmony every half bar.
    const int roots[] = { 60, 65, 67, 57, 62, 64 };
    mv::Song song;
    for (int i = 0; song.notes.size() < (size_t) mv::maxSongNotes; ++i)
    {
        const auto start = 2.0 * i;
        const auto root = roots[i % 6];
        mv::SongNote bass;
        bass.start = start;
        bass.length = 2.0;
        bass.pitch = root - 24;
        bass.hand = 1;
        song.notes.push_back (bass);
        for (int k = 0; k < 4 && song.notes.size() < (size_t) mv::maxSongNotes; ++k)
        {
            mv::SongNote n;
            n.start = start + 0.5 * k;
            n.length = 0.5;
            n.pitch = root + (k == 1 ? 4 : k == 2 ? 7 : k == 3 ? 12 : 0);
            song.notes.push_back (n);
        }
    }
    song.sort();
    return song;
}

void chordGridFromNotesAtTheNoteLimit (benchmark::State& state)
{
    const auto song = songAtTheNoteLimit();
    mv::ChordOptions options;
    options.source = mv::ChordSource::notes;
    options.step = (mv::ChordStep) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::buildChordGrid (song, options));
}
BENCHMARK (chordGridFromNotesAtTheNoteLimit)->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);
} // namespace
