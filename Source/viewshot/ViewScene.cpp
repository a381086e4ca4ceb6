#include "ViewScene.h"

#include <algorithm>

namespace mv
{
ViewScene::ViewScene (const Song& song, const ViewSceneSettings& sceneSettings)
    : settings (sceneSettings)
    , palette (sceneSettings.palette != nullptr ? sceneSettings.palette : &keycolours::defaultPalette())
{
    lesson.mode = settings.mode;
    lesson.hands = settings.hands;
    lesson.setSong (song);

    driveTo (settings.beat);
    for (int key : settings.pressed)
        press (key);
    if (settings.wrongKey >= 0)
        flashWrong (settings.wrongKey);
}

void ViewScene::advanceBeats (double beats)
{
    if (!(beats > 0.0) || lesson.finished)
        return;

    const double beatsPerSecond = lesson.song.tempo / 60.0 * lesson.speed;
    appNotes.clear();
    lesson.advance (beats / beatsPerSecond, appNotes);
    for (const auto& note : appNotes)
        if (note.pitch >= 0 && note.pitch < 128)
            soundedKeys[(size_t) note.pitch] = note.on;
}

void ViewScene::driveTo (double beat)
{
    // A hair past each step, so that rounding never leaves the clock just short of it (the
    // waiting clock stops at the step whatever the overshoot).
    constexpr double reach = 1e-6;

    while (!lesson.finished)
    {
        const bool waits = lesson.mode == Lesson::waitMode;
        if (waits && lesson.currentStep < lesson.steps.size()
            && lesson.steps[lesson.currentStep].beat < beat - reach)
        {
            const auto& step = lesson.steps[lesson.currentStep];
            const auto stepIndex = lesson.currentStep;
            advanceBeats (step.beat - lesson.position + reach);

            // Play the step's notes as a chord, then lift the keys.
            const auto notes = step.notes;
            for (auto index : notes)
            {
                const auto& note = lesson.song.notes[index];
                if (note.hand == 2)
                    lesson.pedalKeyDown (note.pitch, 0.8f);
                else
                    lesson.keyDown (note.pitch, 0.8f);
            }
            for (auto index : notes)
            {
                const auto& note = lesson.song.notes[index];
                if (note.hand == 2)
                    lesson.pedalKeyUp (note.pitch);
                else
                    lesson.keyUp (note.pitch);
            }

            if (lesson.currentStep == stepIndex)
                break; // the step could not be played (never expected): stop rather than spin
            continue;
        }

        advanceBeats (beat - lesson.position + (waits ? reach : 0.0));
        break;
    }
}

void ViewScene::press (int key)
{
    if (key < 0 || key >= 128)
        return;
    keyboardState.noteOn (1, key, 0.8f);
    lesson.keyDown (key, 0.8f);
}

void ViewScene::flashWrong (int key)
{
    lesson.lastWrongPitch = key;
    lesson.secondsSinceWrong = 0.0;
}
} // namespace mv
