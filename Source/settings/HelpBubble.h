#pragma once

/** A rounded box holding a short explanation: on the settings' "Affichage" page it describes
    the chosen key colour palette. Paints only what it is given. Message thread. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class HelpBubble : public juce::Component
{
public:
    HelpBubble() = default;

    /** Repaints when the text changes. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** The bubble's fill: the dark background lightened a little. */
    static juce::Colour fillColour();

    void paint (juce::Graphics&) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpBubble)
};
} // namespace mv
