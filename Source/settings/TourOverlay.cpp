/*
 * Draws one tour step, or the first offer, over a host component: a dark veil with a hole around
 * the target and a bubble with text and buttons. Buttons and keys drive the runner, whose
 * onChanged leads to showStep, which fills the bubble, finds the target and lays everything out. A
 * 15 Hz timer repeats the search, so the spotlight moves with its control and a step whose target
 * vanishes is skipped. The offer uses the same bubble without the runner and reports its answer
 * once. When the tour ends the overlay hides its bubble and tells its owner, which decides its
 * lifetime.
 */
#include "TourOverlay.h"
#include "text/ScriptText.h"
#include "text/StyledText.h"

#include "TargetSelector.h"
#include "i18n/Translation.h"
#include "look/FocusOnActivation.h"

#include <cmath>

namespace mv::tutorial
{
namespace
{
const juce::Colour outlineColour (0xff75adff);
const juce::Colour bubbleFill (0xff1b2839);
const juce::Colour titleColour (0xfff0f4fa);
const juce::Colour textColour (0xffc9d4e2);
const juce::Colour counterColour (0xff9aabc0);
constexpr int margin = 12;
constexpr int gapToTarget = 14;

juce::String tr (const char* french) { return i18n::translate (french); }
} // namespace

//==============================================================================
Overlay::Bubble::Bubble()
{
    // The bubble holds the keyboard focus and the buttons refuse it, so Return and Escape keep
    // reaching keyPressed after a click. The buttons start hidden, and each mode shows those it
    // needs.
    setWantsKeyboardFocus (true);
    for (auto* button : { &skipButton, &previousButton, &nextButton })
    {
        button->setWantsKeyboardFocus (false);
        addChildComponent (*button);
    }
    // The accent darkened: every channel divided by 1.35.
    nextButton.setColour (juce::TextButton::buttonColourId, outlineColour.darker (0.35f));
}

// Used both to measure the bubble and to paint it. The two callers must pass the same width, or
// lines would wrap differently from the height reserved for them.
text::StyledText Overlay::Bubble::makeLayout (int width) const
{
    std::vector<text::StyledText::Span> spans{ { title, juce::Font (17.0f, juce::Font::bold), titleColour } };
    if (text.isNotEmpty())
        spans.push_back ({ " " + text, juce::Font (16.0f), textColour });
    return text::StyledText (spans, (float) juce::jmax (1, width),
                             i18n::isRightToLeft() ? juce::Justification::topRight
                                                   : juce::Justification::topLeft);
}

void Overlay::Bubble::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().reduced (1).toFloat();
    g.setColour (bubbleFill);
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (box, 12.0f, 2.0f);

    // 32 is the 16-pixel padding on both sides, the same amount layoutBubble subtracts before
    // measuring.
    makeLayout (getWidth() - 32).draw (g, getLocalBounds().reduced (16).getTopLeft().toFloat());

    if (counter.isNotEmpty())
    {
        g.setColour (counterColour);
        g.setFont (juce::Font (13.0f));
        mv::text::drawText (g, counter, counterArea, juce::Justification::centred, true);
    }
}

void Overlay::Bubble::resized()
{
    // Buttons are cut from the row in turn and the counter gets what is left. With a 380-pixel
    // bubble the row is 348 wide; three 72-pixel buttons with 6-pixel gaps leave 348 - 3 * 78 =
    // 114 for it.
    auto inner = getLocalBounds().reduced (16);
    auto row = inner.removeFromBottom (juce::jmin (30, inner.getHeight()));
    const bool rtl = i18n::isRightToLeft();

    auto place = [&row, rtl] (juce::TextButton& button, bool towardsEnd)
    {
        if (!button.isVisible())
            return;
        const int wanted = juce::jmax (button.getBestWidthForHeight (30) + 8, 72);
        const int width = juce::jmin (wanted, row.getWidth());
        // The end of the row is the right in left-to-right languages and the left otherwise, so
        // one test mirrors the whole row.
        const bool fromRight = towardsEnd != rtl;
        button.setBounds (fromRight ? row.removeFromRight (width) : row.removeFromLeft (width));
        const int gap = juce::jmin (6, row.getWidth());
        if (fromRight)
            row.removeFromRight (gap);
        else
            row.removeFromLeft (gap);
    };
    place (nextButton, true);
    place (previousButton, true);
    place (skipButton, false);
    counterArea = row;
}

// Returning false for other keys, or when no handler is set, lets the key travel on to the parent
// components.
bool Overlay::Bubble::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && onEscape)
    {
        onEscape();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && onReturn)
    {
        onReturn();
        return true;
    }
    return false;
}

//==============================================================================
Overlay::Overlay (juce::Component& hostComponent, std::function<void()> reveal)
    : host (&hostComponent)
    , revealTargets (std::move (reveal))
    , bubble (std::make_unique<Bubble>())
{
    // The ID is what lets the target search leave the overlay out; without it a selector could
    // match the bubble's own buttons.
    setComponentID (overlayComponentId);
    addChildComponent (*bubble);
    runner.onChanged = [this] { showStep(); };
    hostComponent.addAndMakeVisible (this);
    toFront (false);
    // Resizing calls layoutBubble, which uses the bubble, so the bubble has to exist before this
    // point.
    setBounds (hostComponent.getLocalBounds());
    startTimerHz (15);
}

Overlay::~Overlay()
{
    stopTimer();
    bubble.reset();
}

// The handlers are set before the runner starts, so the first step is displayed with working
// buttons. The function given to the runner tells whether a step's target currently has a visible
// area; a host that is gone counts as no.
void Overlay::startTour (const Tour& tour)
{
    offerMode = false;
    bubble->skipButton.setButtonText (tr ("Passer"));
    bubble->previousButton.setButtonText (tr ("Précédent"));
    bubble->skipButton.onClick = [this] { runner.skip(); };
    bubble->onEscape = [this] { runner.skip(); };
    bubble->previousButton.onClick = [this] { runner.previous(); };
    bubble->nextButton.onClick = [this] { runner.next(); };
    bubble->onReturn = [this] { runner.next(); };

    runner.start (&tour,
                  [this] (const Step& step)
                  {
                      if (host == nullptr)
                          return false;
                      const auto area =
                          targetBounds (*host, *this, juce::String::fromUTF8 (step.target), revealTargets);
                      return area.getWidth() > 0 && area.getHeight() > 0;
                  });
}

void Overlay::showStep()
{
    const auto* step = runner.currentStep();
    // No current step means the tour is over. The bubble is hidden before the owner is told,
    // because the owner may retire this overlay in the callback.
    if (step == nullptr)
    {
        bubble->setVisible (false);
        targetArea = {};
        repaint();
        if (onTourEnd && runner.getTour() != nullptr)
            onTourEnd (*runner.getTour(), runner.getState());
        return;
    }

    bubble->skipButton.setVisible (true);
    bubble->previousButton.setVisible (true);
    bubble->previousButton.setEnabled (runner.hasPrevious());
    bubble->nextButton.setVisible (true);
    bubble->nextButton.setButtonText (runner.isLast() ? tr ("Terminer") : tr ("Suivant"));
    bubble->counter = juce::String (runner.stepNumber()) + " / " + juce::String (runner.stepCount());
    // The texts go in before followTarget, which may lay out the bubble and so measure them.
    bubble->title = i18n::translate (step->title);
    bubble->text = i18n::translate (step->text);
    bubble->repaint();

    bubble->setVisible (true);
    followTarget();
    // Following may have skipped this step; the nested display has then done the work.
    if (runner.currentStep() == step)
    {
        // Needed even after followTarget, which lays out only when the rectangle changes: two
        // steps can share a target and still differ in text length.
        layoutBubble();
        repaint();
        focusBubble();
    }
}

void Overlay::focusBubble()
{
    // The host's window may not be the active one yet (a dialog just opened, a menu just
    // closed): the bubble then takes the focus as soon as it is.
    takeFocusOnActivation (*bubble);
}

// Runs on each tick and from showStep. It keeps the overlay as large as its host and on top of its
// siblings, then looks the target up again, since the control may have moved, been hidden or been
// rebuilt.
void Overlay::followTarget()
{
    if (host == nullptr)
        return;
    if (getBounds() != host->getLocalBounds())
        setBounds (host->getLocalBounds());
    if (host->getChildren().getLast() != this)
        toFront (false);

    juce::Rectangle<int> spotlight;
    // During an offer, or for a step with an empty target, the spotlight stays empty and the
    // bubble is centred.
    if (const auto* step = runner.currentStep(); step != nullptr && *step->target != 0)
    {
        const auto area = targetBounds (*host, *this, juce::String::fromUTF8 (step->target), revealTargets);
        if (area.getWidth() <= 0 || area.getHeight() <= 0)
        {
            // The runner may change step and call showStep again before this returns, so nothing
            // computed for the old step may be used afterwards.
            runner.skipUnavailable();
            return;
        }
        // Six pixels of air on each side, cut at the overlay's edge: a target at (100, 50) of 80 x
        // 30 gives (94, 44) of 92 x 42.
        spotlight = area.expanded (6).getIntersection (getLocalBounds());
    }

    // Comparing first keeps the ticks from repainting a still screen.
    if (spotlight != targetArea)
    {
        targetArea = spotlight;
        layoutBubble();
        repaint();
    }
}

// Shares the bubble with the tour but rewires its buttons, Return and Escape to answerOffer. The
// previous button and the counter are left out, since there are no steps to move through.
void Overlay::showOffer (std::function<void (bool)> answer)
{
    offerMode = true;
    onOfferAnswer = std::move (answer);
    targetArea = {};

    bubble->skipButton.setButtonText (tr ("Plus tard"));
    bubble->nextButton.setButtonText (tr ("Oui"));
    bubble->skipButton.onClick = [this] { answerOffer (false); };
    bubble->onEscape = [this] { answerOffer (false); };
    bubble->nextButton.onClick = [this] { answerOffer (true); };
    bubble->onReturn = [this] { answerOffer (true); };

    bubble->skipButton.setVisible (true);
    bubble->nextButton.setVisible (true);
    bubble->previousButton.setVisible (false);
    bubble->title = tr ("Faire la visite ?");
    bubble->text = tr ("En une minute, découvre comment jouer ton premier morceau.");
    bubble->counter = {};

    bubble->setVisible (true);
    layoutBubble();
    repaint();
    focusBubble();
}

void Overlay::answerOffer (bool yes)
{
    if (!offerMode)
        return;
    // Cleared before the callback runs, so a second click or key press finds the offer already
    // answered. The callback is moved to a local for the same reason, and stays alive even if the
    // member is changed while it runs.
    offerMode = false;
    bubble->setVisible (false);
    repaint();
    auto answer = std::move (onOfferAnswer);
    onOfferAnswer = nullptr;
    if (answer)
        answer (yes);
}

// Places the bubble below the target if it fits, else above, else beside it, else at the bottom of
// the window, where it may cover part of the target. Called whenever the size, the target or the
// text changes.
void Overlay::layoutBubble()
{
    const int W = getWidth(), H = getHeight();
    const int width = juce::jmin (W - 24, 380);
    if (width <= 0)
        return;
    const auto layout = bubble->makeLayout (width - 32);
    // 76 is 32 of padding, 30 for the button row and 14 between text and buttons. The cap leaves
    // 12 pixels free above and below in a low window.
    const int height = juce::jmin ((int) std::ceil (layout.getHeight()) + 76, H - 24);

    int x = 0, y = 0;
    if (targetArea.isEmpty())
    {
        x = (W - width) / 2;
        y = (H - height) / 2;
    }
    else
    {
        const int tx = targetArea.getX(), ty = targetArea.getY(), tw = targetArea.getWidth(),
                  th = targetArea.getHeight();
        const bool rtl = i18n::isRightToLeft();
        // Lined up with the target's leading edge: its left side, or its right side in
        // right-to-left languages.
        x = rtl ? tx + tw - width : tx;
        // Example with H = 600, a target at y = 500 that is 40 high and a bubble of 116: below
        // would end at 670, past 588, so it goes above, at 500 - 116 - 14 = 370.
        if (ty + th + gapToTarget + height <= H - margin)
            y = ty + th + gapToTarget;
        else if (ty - height - gapToTarget >= margin)
            y = ty - height - gapToTarget;
        else
        {
            y = ty + th / 2 - height / 2;
            const bool rightFits = tx + tw + gapToTarget + width <= W - margin;
            const bool leftFits = tx - width - gapToTarget >= margin;
            // Beside the target, the side where reading continues is tried first: right for
            // left-to-right languages, left for the others.
            if (!rtl && rightFits)
                x = tx + tw + gapToTarget;
            else if (leftFits)
                x = tx - width - gapToTarget;
            else if (rtl && rightFits)
                x = tx + tw + gapToTarget;
            else
                y = H - height - margin;
        }
        // Pulls the bubble back inside the margins. With W = 800 and a width of 380, a target at x
        // = 600 gives x = 408 instead.
        x = x < margin ? margin : juce::jmin (x, juce::jmax (W - width - margin, margin));
        y = y < margin ? margin : juce::jmin (y, juce::jmax (H - height - margin, margin));
    }

    bubble->setBounds (x, y, width, height);
    // setBounds calls resized only when the size changes, but the button texts or their visibility
    // may have changed at the same size, so the row is laid out again explicitly.
    bubble->resized();
}

void Overlay::resized() { layoutBubble(); }

void Overlay::paint (juce::Graphics& g)
{
    if (!bubble->isVisible())
        return;
    juce::Path veil;
    veil.addRectangle (getLocalBounds());
    if (!targetArea.isEmpty())
    {
        veil.addRoundedRectangle (targetArea.toFloat(), 8.0f);
        // With even-odd filling the area inside both shapes counts as outside, which turns the
        // inner rectangle into a hole in the veil.
        veil.setUsingNonZeroWinding (false);
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (veil);

    if (!targetArea.isEmpty())
    {
        g.setColour (outlineColour);
        g.drawRoundedRectangle (targetArea.reduced (1).toFloat(), 8.0f, 2.0f);
    }
}

// Decides which clicks the overlay takes. Inside the spotlight they fall through, so the learner
// can use the real control; elsewhere they are swallowed. An offer blocks the whole host, and a
// hidden bubble blocks nothing.
bool Overlay::hitTest (int x, int y)
{
    if (!bubble->isVisible())
        return false;
    if (bubble->getBounds().contains (x, y) || offerMode)
        return true;
    return !targetArea.contains (x, y);
}

void Overlay::timerCallback() { followTarget(); }

void Overlay::setFollowing (bool following)
{
    if (!following)
    {
        stopTimer();
        return;
    }
    // Does nothing if already following. Otherwise the target is looked up at once instead of
    // waiting for the first tick, because it may have moved in the meantime.
    if (!isTimerRunning())
    {
        startTimerHz (15);
        followTarget();
    }
}

juce::Rectangle<int> Overlay::bubbleBounds() const
{
    return bubble->isVisible() ? bubble->getBounds() : juce::Rectangle<int>();
}

// Empty while the bubble is hidden, even though the last texts are still stored in it.
juce::String Overlay::bubbleText() const
{
    return bubble->isVisible() ? (bubble->title + " " + bubble->text).trim() : juce::String();
}

juce::String Overlay::bubbleCounter() const { return bubble->isVisible() ? bubble->counter : juce::String(); }

juce::StringArray Overlay::bubbleButtons() const
{
    juce::StringArray texts;
    // Always skip, previous, next, whatever the reading direction puts on screen.
    for (auto* button : { &bubble->skipButton, &bubble->previousButton, &bubble->nextButton })
        if (button->isVisible())
            texts.add (button->getButtonText());
    return texts;
}

// Matches the translated text on the button and passes over hidden or disabled ones. It returns
// right after the handler, which may have changed the step and with it the buttons.
bool Overlay::pressBubbleButton (const juce::String& text)
{
    for (auto* button : { &bubble->skipButton, &bubble->previousButton, &bubble->nextButton })
        if (button->isVisible() && button->isEnabled() && button->getButtonText() == text)
        {
            if (button->onClick)
                button->onClick();
            return true;
        }
    return false;
}
} // namespace mv::tutorial
