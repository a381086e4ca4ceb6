// One 60 Hz tick of the lesson on a 100,000-note song: the cost must follow the notes near the
// play position, not the length of the song.
#include "practice/Scoring.h"

#include <benchmark/benchmark.h>

namespace
{
/** Two hands, a note every half beat in each: 100,000 notes over 25,000 beats. */
mv::Song longSong()
{
    mv::Song song;
    song.tempo = 120;
    for (int i = 0; i < 50000; ++i)
    {
        song.notes.push_back ({ i * 0.5, 0.5, 60 + i % 12, 0 });
        song.notes.push_back ({ i * 0.5, 1.0, 48 + i % 7, 1 });
    }
    return song;
}

void lessonTick (benchmark::State& state)
{
    static const auto song = longSong();
    mv::Lesson lesson;
    mv::Scoring scoring;
    scoring.judgeRhythm = 1;
    lesson.setListener (&scoring);
    lesson.setSong (song);
    lesson.setMode ((int) state.range (0));
    lesson.setHands (mv::Lesson::practiseRightHand); // the left hand is played by the program

    std::vector<mv::Lesson::AppNote> notes;
    notes.reserve (64);
    for (auto _ : state)
    {
        notes.clear();
        lesson.advance (1.0 / 60.0, notes);
        benchmark::DoNotOptimize (notes.data());
        if (lesson.finished)
        {
            state.PauseTiming();
            lesson.reset();
            state.ResumeTiming();
        }
    }
    state.counters["beat"] = lesson.position;
}
} // namespace

BENCHMARK (lessonTick)->Arg (mv::Lesson::realTimeMode)->Arg (mv::Lesson::listenMode)->ArgName ("mode");
