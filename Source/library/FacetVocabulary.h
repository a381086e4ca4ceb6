#pragma once

/** The seven facets by which the library browser narrows its list, and their vocabularies.

    A piece stores plain identifiers ("baroque", "FR", 18); facetLabel() turns one into the
    label the learner reads, in the current UI language. Composers have no vocabulary: their
    text is shown as written.

    facetLabel() is called on the message thread (browser) and on the library-loading thread
    (indexing). Its cache, with the language code it was filled in, is process-wide and guarded
    by one mutex; translation itself may run on any thread. facetAllLabel() is lock-free.
*/

#include "song/LevelFromDifficulty.h"

#include <juce_core/juce_core.h>

namespace mv
{
enum class FacetKind : int
{
    composer = 0,
    era = 1,
    century = 2,
    style = 3,
    level = 4,
    form = 5,
    country = 6
};

constexpr int facetKindCount = 7;

/** The translated label of an identifier of that kind; the identifier itself when the kind has
    no vocabulary or the vocabulary lacks it (matching is exact and case-sensitive). */
juce::String facetLabel (FacetKind kind, const juce::String& value);

/** The translated text of a filter list when nothing is chosen ("Tous les pays"); empty for a
    kind outside 0 to 6. */
juce::String facetAllLabel (FacetKind kind);
} // namespace mv
