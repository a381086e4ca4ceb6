#pragma once

/** Readable text and outlines on coloured keys and bars: contrast as the web accessibility
    guidelines measure it (relative luminance and contrast ratio). Pure functions; any thread.

    The keyboard writes key captions in textColourOn() of the key colour and outlines keys in
    edgeColour(); the score view passes note colours through ensureContrast() against its paper
    with a minimum ratio of 3. The background is always the caller's: these functions know no
    theme colour. */

#include <juce_graphics/juce_graphics.h>

namespace mv::keycolours
{
/** Relative luminance, 0 (black) to 1 (white); alpha ignored. */
double luminance (juce::Colour colour) noexcept;

/** Contrast ratio of two colours, 1 to 21, in either order. */
double contrastRatio (juce::Colour a, juce::Colour b) noexcept;

/** White or near black (0xff15171c), whichever contrasts more with the background; white on
    a tie. */
juce::Colour textColourOn (juce::Colour background) noexcept;

/** c moved toward black (on a light background) or white (on a dark one) in steps of 12 %
    until its contrast with the background reaches the minimum ratio; gives up after 24 steps
    and returns the last colour reached. */
juce::Colour ensureContrast (juce::Colour background, juce::Colour c, double minimumRatio) noexcept;

/** The outline of a key or bar of that colour: darker for a light colour, lighter for a dark
    one. */
juce::Colour edgeColour (juce::Colour colour) noexcept;
} // namespace mv::keycolours
