#pragma once

/** One running tour over its host window: a dark veil with a spotlight around the step's
    target, a bubble explaining it, and clicks let through to the spotlit control only. The same
    overlay shows the one-off offer "Faire la visite ?". Message thread only.

    A tour ends from inside a button's click handler, so the owner deletes overlays later,
    outside their own callbacks. */

#include "TourRunner.h"
#include "text/StyledText.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv::tutorial
{
class Overlay : public juce::Component, private juce::Timer
{
public:
    /** Adds itself on top of host's children and follows host's size. reveal may be empty; it
        unfolds hidden parts of the window when a target sits there. */
    Overlay (juce::Component& host, std::function<void()> reveal);
    ~Overlay() override;

    /** Called once when the running tour ends, with finished or skipped. */
    std::function<void (const Tour&, Runner::Outcome)> onTourEnd;

    void startTour (const Tour& tour);
    /** Shows the offer; answer is called at most once, true for yes. */
    void showOffer (std::function<void (bool)> answer);

    Runner& getRunner() noexcept { return runner; }
    juce::Rectangle<int> getTargetArea() const noexcept { return targetArea; }

    /** Recomputes the spotlight; the timer's work, also called after moving the runner by hand. */
    void followTarget();
    /** Stops following (the screen rests: nothing moves) or follows again, at once. */
    void setFollowing (bool following);

    // Inspection, for tests and tools.
    juce::Rectangle<int> bubbleBounds() const;
    juce::String bubbleText() const;
    juce::String bubbleCounter() const;
    juce::StringArray bubbleButtons() const;
    /** Clicks the first visible, enabled button (skip, previous, next) reading text. */
    bool pressBubbleButton (const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void timerCallback() override;

    class Bubble : public juce::Component
    {
    public:
        Bubble();

        juce::TextButton skipButton, previousButton, nextButton;
        std::function<void()> onEscape, onReturn;
        juce::String title, text, counter;
        juce::Rectangle<int> counterArea;

        /** Title and text as one paragraph, laid out at the given width. */
        text::StyledText makeLayout (int width) const;

        void paint (juce::Graphics&) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override;
    };

private:
    void showStep();
    void answerOffer (bool yes);
    void layoutBubble();
    void focusBubble();

    juce::Component::SafePointer<juce::Component> host;
    std::function<void()> revealTargets;
    Runner runner;
    std::unique_ptr<Bubble> bubble;
    std::function<void (bool)> onOfferAnswer;
    juce::Rectangle<int> targetArea;
    bool offerMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};
} // namespace mv::tutorial
