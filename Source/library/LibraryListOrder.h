#pragma once

/** The rows of the library browser's list: the pieces that pass the search and the filter, in
    the order the learner chose. Built anew at every change of the search text, collection,
    sort order or filters, so it must stay well under a frame on a library of 20,000 pieces: one
    filtering pass, then sorts on the ints and numbers stored in the pieces. Message thread (the
    search folds text through the current language).
*/

#include "LibrarySearch.h"

#include <vector>

namespace mv
{
/** Indices into library.pieces. With byComposer they are sorted by the pieces' composer order;
    then, with easiestFirst, stably by level, pieces without a level last. Both may be chosen:
    pieces of one level then stay in composer order. */
std::vector<int> libraryListRows (const Library& library, const juce::String& query,
                                  const LibraryFilter& filter, bool byComposer, bool easiestFirst);
} // namespace mv
