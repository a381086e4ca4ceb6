#pragma once

/** The program's palette: fourteen named colours that every screen paints with.

    Each colour is defined once, in Theme.cpp, and is ready before any window opens. JUCE's
    juce::Colour has no constexpr constructor, so these are dynamically initialised objects:
    read them from paint code and constructors, never from another static initialiser (whose
    order against Theme.cpp is undefined). Any thread may read them.
*/

#include <juce_graphics/juce_graphics.h>

namespace mv::theme
{
extern const juce::Colour darkBackground;  ///< background of dark dialogs and panels
extern const juce::Colour panelBackground; ///< warm light background of cards and light dialogs
extern const juce::Colour paper;           ///< background of notation and lists
extern const juce::Colour ink;             ///< main text and lines on light backgrounds
extern const juce::Colour mutedInk;        ///< secondary text on light backgrounds
extern const juce::Colour faintInk;        ///< tertiary text, guides, disabled marks
extern const juce::Colour accent;          ///< selection, highlights, active state
extern const juce::Colour success;         ///< right notes, good results
extern const juce::Colour warning;         ///< warnings, late or partial results
extern const juce::Colour danger;          ///< wrong notes, errors
extern const juce::Colour mutedOnDark;     ///< secondary text and lines on dark backgrounds
extern const juce::Colour paperOverlay;    ///< paper, slightly see-through, behind floating controls
extern const juce::Colour outline;         ///< outline of floating controls and cards
extern const juce::Colour textOnDark;      ///< main text on dark backgrounds
} // namespace mv::theme
