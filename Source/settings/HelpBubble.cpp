/*
 * Draws a filled and outlined rounded box with a short text in it, and asks for a repaint only
 * when setText() gets a different text.
 */
#include "HelpBubble.h"

#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

namespace mv
{
void HelpBubble::setText (const juce::String& newText)
{
    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

juce::Colour HelpBubble::fillColour() { return theme::darkBackground.brighter (0.1f); }

void HelpBubble::paint (juce::Graphics& g)
{
    // Half a pixel in from the bounds keeps the whole 1 pixel outline inside them.
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (fillColour());
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (theme::mutedInk);
    g.drawRoundedRectangle (r, 8.0f, 1.0f);

    g.setColour (theme::textOnDark);
    g.setFont (juce::Font (12.5f));
    mv::text::drawFittedText (g, text, getLocalBounds().reduced (10, 6),
                              layout::mirror (juce::Justification::centredLeft), 6, 0.9f);
}
} // namespace mv
