// The engraving of a 100,000-note song: the facts every bar shares (once per song revision),
// the bars of a visible span engraved for the first time, and the same span asked for again, as
// every paint after the first does.
#include "notation/ScoreEngraving.h"

#include <benchmark/benchmark.h>

namespace
{
/** Three-note chords with accidentals in the right hand, sixteenths and eighths beamed in the
    left, a tie over every fourth bar line, in E flat and 4/4. */
const mv::Song& longSong()
{
    static const mv::Song song = []
    {
        mv::Song s;
        s.keyFifths = -3;
        s.setTimeSignature (4, 4);
        const int chord[] = { 60, 63, 67 };
        for (int i = 0; (int) s.notes.size() < 100000; ++i)
        {
            const double beat = i;
            const double length = i % 16 == 15 ? 1.5 : 1.0;
            for (int n = 0; n < 3; ++n)
                s.notes.push_back ({ beat, length, chord[n] + (i % 7), 0 });
            for (int e = 0; e < 3; ++e)
                s.notes.push_back ({ beat + (e == 0 ? 0.0 : 0.25 + 0.25 * e), e == 0 ? 0.5 : 0.25,
                                     36 + ((i * 3 + e) % 14), 1 });
        }
        s.sort();
        return s;
    }();
    return song;
}

constexpr double middle = 50000.0 / 6.0;

void gatherTheFacts (benchmark::State& state)
{
    const auto& song = longSong();
    for (auto _ : state)
        benchmark::DoNotOptimize (mv::notation::gatherFacts (song));
}
BENCHMARK (gatherTheFacts)->Unit (benchmark::kMillisecond);

/** A view's span (about 12 beats of a 1280 px staff), engraved from scratch. */
void engraveAFreshSpan (benchmark::State& state)
{
    const auto& song = longSong();
    mv::notation::ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    std::uint64_t revision = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        engraving.follow (song, 1, { mv::NoteWriting::simple, ++revision % 2 == 0 }); // facts kept, bars dropped
        state.ResumeTiming();
        benchmark::DoNotOptimize (engraving.span (middle, middle + 12.0).size());
    }
}
BENCHMARK (engraveAFreshSpan)->Unit (benchmark::kMicrosecond);

/** The same span again, as every paint after the first asks for it. */
void askForACachedSpan (benchmark::State& state)
{
    const auto& song = longSong();
    mv::notation::ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    engraving.span (middle, middle + 12.0);
    for (auto _ : state)
    {
        engraving.follow (song, 1, {});
        benchmark::DoNotOptimize (engraving.span (middle, middle + 12.0).size());
    }
}
BENCHMARK (askForACachedSpan)->Unit (benchmark::kMicrosecond);
} // namespace
