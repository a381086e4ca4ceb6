#pragma once

/** What the loop and tempo controls share: two square step buttons at the ends and a rounded
    see-through frame behind them. Message thread. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv::stepcontrol
{
/** The minus button takes a square of the control's height at the left (no wider than the
    control), the plus button a square of the same size at the right of what remains. */
void layOutButtons (juce::Rectangle<int> bounds, juce::Component& minus, juce::Component& plus);

/** The rounded frame filled with the paper overlay and outlined. */
void paintFrame (juce::Graphics& g, juce::Rectangle<int> bounds);

/** The text of "−" (U+2212 MINUS SIGN) on the minus button. */
juce::String minusSign();
} // namespace mv::stepcontrol
