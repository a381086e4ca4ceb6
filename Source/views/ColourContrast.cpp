/*
 * Computes the relative luminance and contrast ratio defined by WCAG, and builds on them to choose
 * a text colour, push a colour away from its background and derive an edge colour.
 */
#include "ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace mv::keycolours
{
namespace
{
constexpr juce::uint32 nearBlack = 0xff15171cu;

double linear (juce::uint8 channel) noexcept
{
    const double v = channel / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
}
} // namespace

double luminance (juce::Colour colour) noexcept
{
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen())
           + 0.0722 * linear (colour.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b) noexcept
{
    const double la = luminance (a);
    const double lb = luminance (b);
    // Taking the larger luminance on top makes the argument order irrelevant; equal colours give
    // 1, black and white 21.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour textColourOn (juce::Colour background) noexcept
{
    const juce::Colour white (0xffffffffu);
    const juce::Colour dark (nearBlack);
    return contrastRatio (white, background) >= contrastRatio (dark, background) ? white : dark;
}

juce::Colour ensureContrast (juce::Colour background, juce::Colour c, double minimumRatio) noexcept
{
    const juce::Colour target (luminance (background) > 0.5 ? 0xff000000u : 0xffffffffu);
    // A colour that already meets the ratio comes back unchanged. The step limit ends the loop
    // when the ratio is out of reach; about 5 % of the starting colour is left by then (0.88 to
    // the power 24).
    for (int step = 0; step < 24; ++step)
    {
        if (contrastRatio (c, background) >= minimumRatio)
            break;
        c = c.interpolatedWith (target, 0.12f);
    }
    return c;
}

juce::Colour edgeColour (juce::Colour colour) noexcept
{
    return luminance (colour) > 0.35 ? colour.interpolatedWith (juce::Colour (0xff000000u), 0.45f)
                                     : colour.interpolatedWith (juce::Colour (0xffffffffu), 0.5f);
}
} // namespace mv::keycolours
