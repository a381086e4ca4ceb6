#pragma once

/** The legend of a palette, as the settings show it in a strip under the palette menu: which
    colour stands for which note, finger, hand or degree. Labels are translated texts, note
    names of the UI language or numbers. Message thread. */

#include "KeyPalette.h"

#include <vector>

namespace mv::keycolours
{
struct LegendEntry
{
    juce::Colour colour;
    juce::String label;
};

/** hands: right and left hand (and the pedal, for the custom row with a pedal colour);
    fingers: 1 to 5; twelve: the twelve notes from C; degrees: 1 to 7; naturals and plain: the
    seven white keys from C. */
std::vector<LegendEntry> legendEntries (const Palette& palette);
} // namespace mv::keycolours
