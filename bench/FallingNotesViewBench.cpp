// Cost of one paint and one tick of the falling notes at 1280 x 800, in the middle of a dense
// song (both hands, eight notes a beat) in real time, with hit, missed and expected notes on
// screen, keys held on hit notes and the effects at their caps (600 sparks, a flash per held
// key, a label). The same for a short song and a very long one: visible notes are found by
// binary search, never by walking the song.
#include "viewshot/FallingNotesShot.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
constexpr int viewWidth = 1280;
constexpr int viewHeight = 800;

/** Eighth notes: a third in the right hand, a fifth in the left, with fingers; 8 notes a beat. */
mv::Song denseSong (int noteCount)
{
    mv::Song song;
    song.tempo = 120.0;
    for (int i = 0; (int) song.notes.size() < noteCount; ++i)
    {
        const double beat = i * 0.5;
        const int right = 60 + (i * 2) % 12, left = 41 + (i * 5) % 12;
        const mv::SongNote chord[] = { { beat, 0.5, right, 0, 1 },
                                       { beat, 0.5, right + 4, 0, 3 },
                                       { beat, 1.0, left, 1, 5 },
                                       { beat, 1.0, left + 7, 1, 1 } };
        for (const auto& note : chord)
            if ((int) song.notes.size() < noteCount)
                song.notes.push_back (note);
    }
    return song;
}

/** The scene played in real time up to the middle of the song: every other step played on
    time, the others missed, and the keys of the last step played held down. */
struct DenseTake
{
    explicit DenseTake (int noteCount)
        : song (denseSong (noteCount))
        , scene (song, settings (song))
    {
        auto& lesson = scene.lesson;
        std::vector<mv::Lesson::AppNote> appNotes;
        std::vector<int> held;
        for (int tick = 0; tick < 8 * 60; ++tick)
        {
            appNotes.clear();
            lesson.advance (1.0 / 60.0, appNotes);
            const auto expected = lesson.expectedPitches();
            const bool playThisStep = ((int) std::floor (lesson.position * 2.0) % 2) == 0;
            if (expected.empty() || !playThisStep || lesson.currentStep >= lesson.steps.size()
                || lesson.position < lesson.steps[lesson.currentStep].beat)
                continue;
            for (int key : held)
                lesson.keyUp (key);
            held = expected;
            for (int key : held)
                lesson.keyDown (key, 0.8f);
        }

        shot = mv::buildFallingNotesShot (scene, viewWidth, viewHeight + 242);
        shot->view->setBounds (0, 0, viewWidth, viewHeight);
        shot->panel->setBounds (0, viewHeight, viewWidth, 242);
        auto& view = *shot->view;
        view.advance (1.0 / 60.0);

        // Effects at their caps.
        juce::Random random (3);
        view.sparks.clear();
        while ((int) view.sparks.size() < mv::FallingNotesView::maxSparks)
            view.sparks.push_back ({ random.nextFloat() * viewWidth, viewHeight - random.nextFloat() * 150.0f,
                                     (random.nextFloat() - 0.5f) * 40.0f, -120.0f, 0.1, 0.7,
                                     juce::Colour (0xffffe0a0) });
        for (int key : held)
            view.flashes.push_back ({ key, juce::Colour (0xff40c0ff), 0.1 });
        view.labels.push_back (
            { held.empty() ? 60 : held.front(), "Parfait", juce::Colour (0xffffc857), 0.2 });
        view.streak = 12;
    }

    static mv::ViewSceneSettings settings (const mv::Song& song)
    {
        mv::ViewSceneSettings s;
        s.beat = std::floor (song.notes.back().start / 2.0) - 8.0;
        s.mode = mv::Lesson::realTimeMode;
        return s;
    }

    mv::Song song;
    mv::ViewScene scene;
    std::unique_ptr<mv::FallingNotesShot> shot;
};

void countStates (benchmark::State& state, const DenseTake& take)
{
    const auto& view = *take.shot->view;
    const auto window = view.currentWindow();
    const auto [first, end] = view.visibleNoteRange (window, 1.0, 0.5);
    int counts[5] = {};
    for (auto i = first; i < end; ++i)
        ++counts[take.scene.lesson.noteState ((unsigned) i)];
    state.counters["visible"] = (double) (end - first);
    state.counters["hit"] = counts[2];
    state.counters["missed"] = counts[3];
    state.counters["expected"] = counts[1];
    state.counters["sparks"] = (double) view.sparks.size();
}

void paintTheFallingNotes (benchmark::State& state)
{
    // The keyboard starts a timer. Never shut down: at exit the framework's shutdown ran after
    // the statics its objects use were gone, and crashed before the results were written out.
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();

    DenseTake take ((int) state.range (0));
    auto& view = *take.shot->view;
    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true);
    juce::Graphics g (image);
    for (auto _ : state)
        view.paintEntireComponent (g, false);
    countStates (state, take);
}
BENCHMARK (paintTheFallingNotes)->Arg (1000)->Arg (100000)->Unit (benchmark::kMicrosecond);

/** One tick with the sparks kept at their cap (restored each time: they would age away). */
void advanceTheFallingNotes (benchmark::State& state)
{
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();

    DenseTake take ((int) state.range (0));
    auto& view = *take.shot->view;
    const auto sparks = view.sparks;
    for (auto _ : state)
    {
        view.sparks = sparks;
        view.advance (1.0 / 60.0);
    }
    countStates (state, take);
}
BENCHMARK (advanceTheFallingNotes)->Arg (1000)->Arg (100000)->Unit (benchmark::kMicrosecond);
} // namespace
