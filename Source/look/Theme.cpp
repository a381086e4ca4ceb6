/*
 * Defines the palette's values as 0xAARRGGBB, alpha first: a leading ff is opaque, while a value
 * written with six digits would be fully transparent.
 */
#include "Theme.h"

namespace mv::theme
{
const juce::Colour darkBackground (0xff1d2230);
const juce::Colour panelBackground (0xfff4f1ea);
const juce::Colour paper (0xfffbf9f4);
const juce::Colour ink (0xff23262e);
const juce::Colour mutedInk (0xff6b7080);
const juce::Colour faintInk (0xff8d909a);
const juce::Colour accent (0xff2f6fe0);
const juce::Colour success (0xff1f9a57);
const juce::Colour warning (0xffe08a1e);
const juce::Colour danger (0xffd23c3c);
const juce::Colour mutedOnDark (0xffa9adb8);
// Repeats the RGB of paper with alpha f0 (240 of 255, about 94 %), so a change to paper must be
// made here too.
const juce::Colour paperOverlay (0xf0fbf9f4);
const juce::Colour outline (0xffc3c6ce);
const juce::Colour textOnDark (0xffe9ebf1);
} // namespace mv::theme
