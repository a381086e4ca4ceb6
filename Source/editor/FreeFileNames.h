#pragma once

/** Free names for the files the editor writes beside others.

    The framework's own File::getNonexistentSibling and withFileExtension go through
    getChildFile, which on Linux reads a name beginning with "~" as a home folder: "~Valse.mid"
    would get a target outside its folder. These build every name inside the given folder,
    taken literally. Touch only the file system's existence checks; any thread. */

#include <juce_core/juce_core.h>

namespace mv::editor
{
/** prefix + suffix in the folder when free; otherwise the framework's bracketed numbering:
    "Valse(2).luam", "Valse(3).luam"..., counting on from a prefix that already ends in a
    bracketed number ("Valse(4)" gives "Valse(5)"). */
juce::File freeFileIn (const juce::File& folder, const juce::String& prefix, const juce::String& suffix);

/** The ".luam" file that saving a score opened from another format writes: beside the source,
    named like it, or the first free bracketed number when that name is taken. */
juce::File luamTargetBeside (const juce::File& source);
} // namespace mv::editor
