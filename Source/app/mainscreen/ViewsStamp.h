#pragma once

/** What the lesson views show that can change from one tick of the main screen to the next
    without anything repainting them: the lesson's clock, steps and judgements, the keys held and
    the keys the program sounds, the take's counts, the keyboard's shown window, the falling
    notes' feedback and held keys, and the chord grid's scrolling.

    The tick takes a stamp of these after its work and repaints the views only when the stamp
    differs from the one it last painted, or while something moves by itself: the lesson clock
    runs, the falling notes' flashes, labels or sparks fade, the chord grid glides toward its
    line. A program left open on a stopped lesson then paints nothing at all. Everything else a
    view shows (options, palette, song, size, language) changes through calls that repaint it.

    Message thread only. */

#include "practice/Lesson.h"
#include "practice/Scoring.h"
#include "views/ChordGridView.h"
#include "views/FallingNotesView.h"
#include "views/KeyboardPanel.h"

#include <array>
#include <cstdint>

namespace mv
{
struct ViewsStamp
{
    double position = 0.0;
    std::uint64_t songRevision = 0;
    unsigned currentStep = 0;
    bool waiting = false, finished = false;
    int expectedCount = 0, rightCount = 0, missedCount = 0, wrongCount = 0, repeats = 0;
    int lastWrongPitch = -1;
    double secondsSinceWrong = 0.0;
    int pedalSplit = -1;
    std::array<bool, 128> heldKeys{};
    std::array<bool, 128> soundedKeys{};

    int scoringExpected = 0, scoringRight = 0, scoringOffRhythm = 0, scoringOffDuration = 0;
    int scoringMissed = 0, scoringWrong = 0;

    double keysShownStart = 0.0, keysShownWidth = 0.0;

    std::array<bool, 128> keysOnHitNotes{};
    int streak = 0;
    bool feedbackShown = false; ///< flashes, labels or sparks

    float chordScrollRow = 0.0f;

    bool operator== (const ViewsStamp&) const = default;
};

ViewsStamp viewsStampOf (const Lesson& lesson, const Scoring& scoring, const KeyboardPanel& keyboardPanel,
                         const FallingNotesView& fallingNotes, const ChordGridView& chordGrid);

/** Whether the views would change by themselves at the next tick even if nothing else did:
    the falling notes' feedback fades while it shows, and the chord grid glides (at each of its
    paints) until it reaches its line. */
bool viewsStillMoving (const FallingNotesView& fallingNotes, const ChordGridView& chordGrid);
} // namespace mv
