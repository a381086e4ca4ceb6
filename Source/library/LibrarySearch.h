#pragma once

/** Narrowing the library's pieces: by search words, by a collection and by chosen facet values,
    and counting the values each facet offers.

    The browser owns a LibraryFilter and calls these on the message thread at every keystroke
    and filter change, against the library it shows. A search is one pass of substring tests
    over the search texts folded at indexing time. Returned indices are valid until `pieces`
    next changes.
*/

#include "Library.h"

#include <map>
#include <utility>
#include <vector>

namespace mv
{
struct LibraryFilter
{
    /** Chosen values per facet kind (a FacetKind as int); an empty array chooses nothing.
        Values within one kind are alternatives; all kinds must be satisfied. */
    std::map<int, juce::StringArray> selected;

    /** 1 catalogue pieces, 2 the learner's files, 3 exercises, 4 first steps, else all. */
    int collection = 0;

    /** The piece is eligible in the collection and has a chosen value of every kind chosen. */
    bool matches (const LibraryPiece& piece) const;

    /** Removes every occurrence of value from kind's choice; a kind left empty is erased. */
    void deselect (int kind, const juce::String& value);

    bool hasSelection() const;
};

/** A facet value and the number of pieces that have it. */
using FacetCount = std::pair<juce::String, int>;

/** Indices of the pieces whose search text holds every folded word of the query, in order.
    Double quotes keep a phrase together as one word; a query without words lists everything. */
std::vector<int> searchLibrary (const Library& library, const juce::String& query);

/** The matches of searchLibrary that also pass the filter, in order. */
std::vector<int> filteredPieces (const Library& library, const juce::String& query,
                                 const LibraryFilter& filter);

/** Values of a kind held by at least minimumCount pieces, in that kind's list order
    (facetValueLess). */
std::vector<FacetCount> facetCounts (const Library& library, FacetKind kind, int minimumCount);
} // namespace mv
