#pragma once

/** The brace that joins the two staves of a piano at the left of every system, as printed
    piano music has it.

    Drawn as an outline of its own rather than taken from a music font, so that it exists
    whatever typefaces the machine has and scales with the staff: it fills the box it is given,
    whose height is the span from the upper staff's top line to the lower staff's bottom line.

    Pure function; any thread. */

#include <juce_graphics/juce_graphics.h>

namespace mv::editor
{
/** Room added for the brace left of a system's opening bar line, in staff steps: with the two
    steps the staves always leave at the left, it holds the brace and a little air on either
    side. */
inline constexpr float braceRoom = 1.0f;

/** The brace's width in staff steps (a little more than a staff space, as a piano edition
    prints it), and the air between it and the opening bar line. */
inline constexpr float braceWidth = 2.4f, braceAir = 0.4f;

/** A brace filling `area`: its two arms taper to points at the top and bottom right corners,
    swell where they run down the middle of each half, and meet in a wedge pointing to the
    middle of the left edge. */
juce::Path bracePath (juce::Rectangle<float> area);
} // namespace mv::editor
