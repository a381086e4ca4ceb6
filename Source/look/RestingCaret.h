#pragma once

/** The text caret of every text field: it blinks only while its field holds the keyboard
    focus, and then stops its timer.

    JUCE 7.0.5's caret restarts its 380 ms timer whenever its field moves it (a text set, a
    layout) and never stops it: a field that never had the focus, or lost it, keeps waking the
    program three times a second only to hide a caret that is already hidden. An open window
    with one text field then never rests. This caret blinks with its own timer, started when it
    is placed in a focused field and stopped when it is placed in one without the focus, or at
    the first tick that finds the focus gone.

    Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class RestingCaret : public juce::CaretComponent
{
public:
    /** As JUCE's: shown only while `keyFocusOwner` (any component when null) has the keyboard
        focus and is not behind a modal one. */
    explicit RestingCaret (juce::Component* keyFocusOwner);
    ~RestingCaret() override;

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

    /** True while the caret's blink timer runs (tests). */
    bool isBlinking() const;

private:
    bool ownerHasFocus() const;
    bool shouldBeShown() const;
    void blink();

    struct Blink : juce::Timer
    {
        explicit Blink (RestingCaret& c)
            : caret (c)
        {
        }
        void timerCallback() override { caret.blink(); }
        RestingCaret& caret;
    };

    juce::Component::SafePointer<juce::Component> owner;
    const bool ownerless; // a caret without an owner always shows, as JUCE's
    Blink blinkTimer{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RestingCaret)
};
} // namespace mv
