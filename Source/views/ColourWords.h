#pragma once

/** French colour words and the historical palettes written with them.

    A colour word names one colour of a fixed table of 47 ("rouge", "bleu verdâtre" ...);
    words are compared exactly, case and accents included. A colour-word palette lists words
    from C upward: twelve words colour the twelve pitch classes, seven colour the white keys
    and the sharps are mixed from their neighbours.

    The list of colour-word palettes is built on first use (safe against concurrent first use)
    and never changes. The other functions are pure; any thread.
*/

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace mv::keycolours
{
/** The colour of a colour word, 0 (transparent black) for a word not in the table. */
juce::Colour namedColour (const juce::String& word);

/** Twelve colours C to B from the seven of C D E F G A B: each sharp is the half-way mix of
    the two white keys around it. */
std::array<juce::Colour, 12> twelveFromSeven (const std::array<juce::Colour, 7>& whiteKeys) noexcept;

/** Fewer than 12 words: the first seven (missing ones 0) through twelveFromSeven; 12 or more:
    the first 12 words are the 12 pitch classes. */
std::array<juce::Colour, 12> coloursFromWords (const std::vector<juce::String>& words);

struct ColourWordPalette
{
    const char* id = "";
    const char* frenchName = "";
    std::vector<juce::String> words; // from C upward

    /** The display name in the current UI language. */
    juce::String name() const;
};

/** The ten colour-word palettes, "rainbow-red" first, then the historical ones. */
const std::vector<ColourWordPalette>& colourWordPalettes();

/** The words of the colour-word palette with that id, empty for any other id. */
std::vector<juce::String> colourWordsOf (const juce::String& id);
} // namespace mv::keycolours
