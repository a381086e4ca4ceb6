/*
 * Lays out and paints a stepper: square minus and plus buttons at the two ends of a rounded frame.
 */
#include "app/mainscreen/StepControlFrame.h"

#include "i18n/Utf8.h"
#include "look/Theme.h"

namespace mv::stepcontrol
{
void layOutButtons (juce::Rectangle<int> bounds, juce::Component& minus, juce::Component& plus)
{
    // Bounds of 100 by 30 give two 30-pixel squares with 40 free between them; at 40 by 30 the
    // plus button shrinks to the 10 left over.
    const int side = juce::jmin (bounds.getHeight(), bounds.getWidth());
    minus.setBounds (bounds.removeFromLeft (side).withHeight (side));
    const int plusSide = juce::jmin (side, bounds.getWidth());
    plus.setBounds (bounds.removeFromRight (plusSide).withHeight (side));
}

void paintFrame (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    // The half-pixel shift and the size less 1 keep the 1-pixel outline inside the bounds; jmax
    // stops empty bounds from giving a negative size.
    const auto frame = bounds.toFloat()
                           .translated (0.5f, 0.5f)
                           .withSize (juce::jmax (0.0f, static_cast<float> (bounds.getWidth()) - 1.0f),
                                      juce::jmax (0.0f, static_cast<float> (bounds.getHeight()) - 1.0f));
    g.setColour (theme::paperOverlay);
    g.fillRoundedRectangle (frame, 8.0f);
    g.setColour (theme::outline);
    g.drawRoundedRectangle (frame, 8.0f, 1.0f);
}

juce::String minusSign() { return utf8 ("\xe2\x88\x92"); }
} // namespace mv::stepcontrol
