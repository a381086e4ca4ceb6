// What the snapshot mode drives on the main screen: the lesson played forward as a learner
// would, a key pressed briefly, the celebration run to a chosen moment, and the wait for the
// instrument's samples.

#include "MainComponent.h"

#include <algorithm>

namespace mv
{
namespace
{
constexpr double clockStep = 0.01;

/** Advances the lesson in small steps, as the tick would, until `seconds` have passed or the
    lesson finishes. */
void runClock (Lesson& lesson, double seconds)
{
    std::vector<Lesson::AppNote> ignored;
    for (double t = 0.0; t < seconds - 1e-9 && !lesson.finished; t += clockStep)
    {
        ignored.clear();
        lesson.advance (std::min (clockStep, seconds - t), ignored);
    }
}

void runUntilWaiting (Lesson& lesson)
{
    std::vector<Lesson::AppNote> ignored;
    for (int i = 0; i < 100000 && !lesson.waiting && !lesson.finished; ++i)
    {
        ignored.clear();
        lesson.advance (clockStep, ignored);
    }
}
} // namespace

void MainComponent::simulatePlay (int steps)
{
    const bool waitingMode = lesson.mode == Lesson::waitMode;
    const double tempo = std::max (1.0, lesson.song.tempo) * std::max (0.01, lesson.speed);
    const double beat = 60.0 / tempo;

    if (!waitingMode)
        runClock (lesson, lesson.song.beatsPerBar() * beat);

    for (int step = 0; step < steps && !lesson.finished; ++step)
    {
        if (waitingMode)
            runUntilWaiting (lesson);

        for (const int pitch : lesson.expectedPitches())
        {
            lesson.keyDown (pitch, 0.8f);
            lesson.keyUp (pitch);
        }

        if (const auto* frame = lesson.song.improFrame.get())
        {
            std::vector<int> keys;
            for (int key = std::max (0, frame->lowest); key <= std::min (127, frame->highest); ++key)
                if (frame->notes.empty()
                    || std::find (frame->notes.begin(), frame->notes.end(), key % 12) != frame->notes.end())
                    keys.push_back (key);
            if (!keys.empty())
            {
                const int key = keys[(size_t) step % keys.size()];
                lesson.keyDown (key, 0.8f);
                lesson.keyUp (key);
            }
        }

        runClock (lesson, waitingMode ? 0.05 : beat);
    }

    if (waitingMode)
        runUntilWaiting (lesson);

    updateLessonCard();
    updateStatus();
    keyboardPanel.snapToExpected();
    repaint();
}

void MainComponent::pressKeyBriefly (int note)
{
    lesson.keyDown (note, 0.8f);
    lesson.keyUp (note);
    updateStatus(); // the status line's counts agree with the score badge
    keyboardPanel.keys.repaint();
    repaint();
}

void MainComponent::runCelebrationFor (double seconds)
{
    updateCelebration();
    if (!celebration.isRunning())
        return;
    // A fixed seed, so that two pictures of the same moment are the same.
    const auto result = takeResult();
    celebration.start (result.percent, result.perfect, 7);
    for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0)
        celebration.advance (std::min (1.0 / 60.0, seconds - t));
}

bool MainComponent::waitForSound (int ms) { return sound.waitUntilLoaded (ms); }
} // namespace mv
