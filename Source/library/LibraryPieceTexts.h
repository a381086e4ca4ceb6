#pragma once

/** What the library browser writes about a piece: the grey column at the right of its row, and
    the details shown under the list for the selected piece.

    Both are built from the piece's own fields, the library's few sources and the facet label
    cache, so a row costs the same however long the list is. Neither shows the licence or the
    attribution. Message thread (they translate through the facet labels).
*/

#include "Library.h"

namespace mv
{
/** The source's name and the level class, separated by three spaces, or whichever is present.
    Pieces of the source "pdmx" show no source; an id that names no source is shown as it is.
    Without the source, the level class alone (for a narrow list). */
juce::String pieceRowSideText (const Library& library, const LibraryPiece& piece, bool withSource = true);

/** The subtitle and the instructions, each on its own line when present (translated), then
    the labels of the era, century, style, forms, country and level joined by " · ". An exercise
    whose level is a whole number from 1 to 9 reads its level as the class name and its step in
    the class ("Intermédiaire 2" for 5). Trailing white space is removed. */
juce::String pieceDetailText (const LibraryPiece& piece);
} // namespace mv
