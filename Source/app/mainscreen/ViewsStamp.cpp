/*
 * Gathers lesson, scoring and view state by value into a ViewsStamp, so that two moments can be
 * compared with ==, and tells whether the views still animate. Both public functions go through
 * feedbackShown(), so the stamp and the motion test agree on when feedback is on screen.
 */
#include "ViewsStamp.h"

namespace mv
{
namespace
{
bool feedbackShown (const FallingNotesView& view)
{
    return !view.flashes.empty() || !view.labels.empty() || !view.sparks.empty();
}
} // namespace

// A field not copied here would keep its default and == would miss its changes, so a new field in
// ViewsStamp needs its line here.
ViewsStamp viewsStampOf (const Lesson& lesson, const Scoring& scoring, const KeyboardPanel& keyboardPanel,
                         const FallingNotesView& fallingNotes, const ChordGridView& chordGrid)
{
    ViewsStamp s;
    s.position = lesson.position;
    s.songRevision = lesson.songRevision;
    s.currentStep = lesson.currentStep;
    s.waiting = lesson.waiting;
    s.finished = lesson.finished;
    s.expectedCount = lesson.expectedCount;
    s.rightCount = lesson.rightCount;
    s.missedCount = lesson.missedCount;
    s.wrongCount = lesson.wrongCount;
    s.repeats = lesson.repeats;
    s.lastWrongPitch = lesson.lastWrongPitch;
    s.secondsSinceWrong = lesson.secondsSinceWrong;
    s.pedalSplit = lesson.pedalSplit;
    s.heldKeys = lesson.heldKeys;
    s.soundedKeys = keyboardPanel.keys.soundedKeys;

    s.scoringExpected = scoring.expected;
    s.scoringRight = scoring.right;
    s.scoringOffRhythm = scoring.offRhythm;
    s.scoringOffDuration = scoring.offDuration;
    s.scoringMissed = scoring.missed;
    s.scoringWrong = scoring.wrong;

    const auto shown = keyboardPanel.shownWindow();
    s.keysShownStart = shown.start;
    s.keysShownWidth = shown.width;

    s.keysOnHitNotes = fallingNotes.keyHit;
    s.streak = fallingNotes.streak;
    s.feedbackShown = feedbackShown (fallingNotes);

    s.chordScrollRow = chordGrid.scrollRow;
    return s;
}

bool viewsStillMoving (const FallingNotesView& fallingNotes, const ChordGridView& chordGrid)
{
    // A hidden grid gets no paints, and its glide advances at its paints, so counting it would
    // report motion without end.
    return feedbackShown (fallingNotes) || (chordGrid.isVisible() && chordGrid.isGliding());
}
} // namespace mv
