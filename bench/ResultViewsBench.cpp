// Cost of the end-of-take views: one paint of the chord grid of a 100,000-note song, near its
// start and near its end (a paint draws only the lines in view, so both should cost the same),
// and one frame of the celebration (a simulation step and a paint) with the particle list full.
#include "views/Celebration.h"
#include "views/ChordGridView.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
/** A bass and three chord notes a beat, the chord changing every two beats: 100,000 notes. */
mv::Song longSong()
{
    mv::Song song;
    song.tempo = 120.0;
    const int roots[] = { 48, 53, 55, 57, 52, 50 };
    for (int beat = 0; song.notes.size() < 100000; ++beat)
    {
        const int root = roots[(beat / 2) % 6];
        for (int pitch : { root - 12, root, root + 4, root + 7 })
            song.notes.push_back ({ (double) beat, 1.0, pitch, pitch < root ? 1 : 0, 0 });
    }
    return song;
}

void paintTheChordGrid (benchmark::State& state)
{
    static const auto song = longSong();
    static const auto grid = []
    {
        mv::ChordOptions options;
        options.source = mv::ChordSource::notes;
        return mv::buildChordGrid (song, options);
    }();

    mv::Lesson lesson;
    const double span = grid.bars.back().start + grid.bars.back().length;
    lesson.position = state.range (0) == 0 ? 10.0 : span - 10.0;
    mv::ChordGridView view (&lesson);
    view.grid = grid;
    view.options.gridPercent = true;
    view.setSize (1280, 560);
    view.scrollRow = (float) view.targetRow();

    juce::Image image (juce::Image::ARGB, 1280, 560, true);
    juce::Graphics g (image);
    for (auto _ : state)
        view.paintEntireComponent (g, false);
    state.counters["bars"] = (double) grid.bars.size();
    state.counters["currentBar"] = view.currentBar();
}
BENCHMARK (paintTheChordGrid)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void celebrationFrame (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce; // the show starts a timer

    mv::Celebration show;
    show.setSize (1280, 800);
    show.card = { 400.0f, 291.0f, 480.0f, 218.0f };
    show.start (100, true, 7);

    // A full list that stays full: long-lived particles of every kind spread over the screen.
    juce::Random random (3);
    const juce::Colour colours[] = { juce::Colour (0xffffd34d), juce::Colour (0xffff5fa2),
                                     juce::Colour (0xff4fd8ff) };
    while ((int) show.particles.size() < mv::Celebration::maxParticles)
    {
        mv::Celebration::Particle p;
        const int n = (int) show.particles.size();
        p.kind = n % 10 < 6   ? mv::Celebration::Particle::spark
                 : n % 10 < 8 ? mv::Celebration::Particle::burstStar
                              : mv::Celebration::Particle::confetti;
        p.x = random.nextFloat() * 1280.0f;
        p.y = random.nextFloat() * 800.0f;
        p.vx = (random.nextFloat() - 0.5f) * 60.0f;
        p.vy = p.kind == mv::Celebration::Particle::confetti ? 0.0f : (random.nextFloat() - 0.5f) * 60.0f;
        p.life = p.maxLife = 1.0e6f;
        p.size = p.kind == mv::Celebration::Particle::spark ? 3.0f : 6.0f;
        p.colour = colours[n % 3];
        p.spin = 2.0f;
        show.particles.push_back (p);
    }

    juce::Image image (juce::Image::ARGB, 1280, 800, true);
    juce::Graphics g (image);
    for (auto _ : state)
    {
        show.advance (1.0 / 60.0);
        show.paintEntireComponent (g, false);
    }
    state.counters["particles"] = (double) show.particles.size();
}
BENCHMARK (celebrationFrame)->Unit (benchmark::kMillisecond);
} // namespace
