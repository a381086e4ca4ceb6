#pragma once

/** The folded form of text that every library comparison and search uses, and the orders built
    on it: the composer order stored in each piece, and the order of the values in each facet
    filter list.

    Folding lowers the case and strips accents the same way in any process, whatever its locale.
    Pure, apart from facetValueLess (which asks facetLabel and its locked cache); any thread.
*/

#include "FacetVocabulary.h"

#include <juce_core/juce_core.h>

namespace mv
{
/** Lower case, accents of Latin letters removed, typographic apostrophes and dashes made plain,
    "ß" as "ss", "œ" as "oe", "æ" as "ae"; every other character copied. */
juce::String foldText (const juce::String& text);

/** The word a folded composer sorts by: the part before the first comma ("bach, johann"),
    else the last word, leaving out trailing "jr", "sr", "ii", "iii" and "iv" (with or without
    a dot) while more than one word remains. Empty for an empty text. */
juce::String composerSortKey (const juce::String& foldedComposer);

/** One piece while the library is indexed. */
struct ComposerSortRecord
{
    juce::String key;            ///< composerSortKey of foldedComposer
    juce::String foldedComposer; ///< the composer, folded and trimmed
    juce::String foldedTitle;    ///< the title, folded
    int index = 0;               ///< position of the piece in the library's list
};

/** Pieces with a composer first, then by sort key, whole composer, title in natural order and
    list position. A total order, so indexing an unchanged library gives the same positions. */
bool composerOrderLess (const ComposerSortRecord& a, const ComposerSortRecord& b);

/** Order of two values of a facet filter list: centuries and levels by their number, the
    other kinds by their folded translated labels in natural order. */
bool facetValueLess (FacetKind kind, const juce::String& a, const juce::String& b);

/** The leading decimal integer of a text (white space and a sign allowed before it), 0 when it
    has no digits; clamped to the range of int. */
int leadingInteger (const juce::String& text) noexcept;
} // namespace mv
