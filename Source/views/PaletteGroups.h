#pragma once

/** What the palette menu of the settings shows: the palettes in five groups, and a description
    of each palette. The group list is built on first use (safe against concurrent first use)
    and never changes. Texts are translated when asked for: message thread. */

#include <juce_core/juce_core.h>

#include <vector>

namespace mv::keycolours
{
struct PaletteGroup
{
    const char* id = "";
    const char* frenchName = "";
    std::vector<const char*> members; // palette ids, in menu order

    /** The group's name in the current UI language. */
    juce::String name() const;
};

/** "single", "current", "circles", "historic", "custom", in menu order. */
const std::vector<PaletteGroup>& paletteGroups();

/** The translated description of a palette, empty for an unknown id. */
juce::String paletteDescription (const juce::String& id);
} // namespace mv::keycolours
