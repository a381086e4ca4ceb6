#include "RestingCaret.h"

namespace mv
{
namespace
{
constexpr int blinkMilliseconds = 380; // as JUCE's caret
} // namespace

RestingCaret::RestingCaret (juce::Component* keyFocusOwner)
    : juce::CaretComponent (keyFocusOwner)
    , owner (keyFocusOwner)
    , ownerless (keyFocusOwner == nullptr)
{
}

RestingCaret::~RestingCaret() { blinkTimer.stopTimer(); }

void RestingCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    // JUCE's own placing would start its never-ending timer: only the bounds and the
    // visibility are taken from it.
    setVisible (shouldBeShown());
    setBounds (characterArea.withWidth (2));
    if (ownerHasFocus())
        blinkTimer.startTimer (blinkMilliseconds); // a moved caret stays lit a full period
    else
        blinkTimer.stopTimer();
}

bool RestingCaret::isBlinking() const { return blinkTimer.isTimerRunning(); }

bool RestingCaret::ownerHasFocus() const
{
    if (ownerless)
        return true;
    return owner != nullptr && owner->hasKeyboardFocus (false);
}

bool RestingCaret::shouldBeShown() const
{
    return ownerHasFocus() && (ownerless || !owner->isCurrentlyBlockedByAnotherModalComponent());
}

void RestingCaret::blink()
{
    // Behind a modal window the focused field keeps its timer, as JUCE's, so that the caret
    // comes back when the modal one goes without the focus moving.
    if (!ownerHasFocus())
    {
        setVisible (false);
        blinkTimer.stopTimer();
        return;
    }
    setVisible (shouldBeShown() && !isVisible());
}
} // namespace mv
