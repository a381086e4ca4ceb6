#pragma once

/** The cream banner with the program's logo at the top of the About and Credits panels, and
    the colours both panels share.

    The logo is embedded in the executable (Resources/images/QuenbrelLogo.png, drawn by
    tools/logo): 1774 x 887 pixels with an alpha channel, decoded once and kept.

    Message thread only. */

#include <juce_graphics/juce_graphics.h>

namespace mv::banner
{
inline constexpr juce::uint32 backgroundArgb = 0xff1d2230; ///< the panels' dark background
inline constexpr juce::uint32 bannerArgb = 0xfffaf7ef;
inline constexpr juce::uint32 labelArgb = 0xffe9ebf1; ///< texts on the dark background
inline constexpr juce::uint32 linkArgb = 0xff2f6fe0;
inline constexpr juce::uint32 faintInkArgb = 0xff8d909a;
inline constexpr int inset = 16;         ///< the panels' inner area lies this far inside their bounds
inline constexpr int bannerHeight = 110; ///< the painted banner, at most

/** The embedded logo; a null image when it cannot be decoded. */
juce::Image productLogo();

/** Fills the panel's bounds with the dark background and paints the banner in its top strip:
    a rounded cream rectangle with the logo centred in it, kept in proportion and only ever
    scaled down. */
void paintPanelWithBanner (juce::Graphics& g, juce::Rectangle<int> bounds);

/** The banner's rectangle for a panel of these bounds. */
juce::Rectangle<int> bannerArea (juce::Rectangle<int> bounds);
} // namespace mv::banner
