// Feeds arbitrary bytes to the library index reader the way Library::load reads a file, then
// indexes, searches and counts what came out.

#include "library/Library.h"
#include "library/LibraryIndexJson.h"
#include "library/LibrarySearch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;

    const auto text = juce::String::createStringFromData (data, (int) size);

    juce::var index;
    if (!mv::parseJsonWithinBounds (text, index))
        return 0;

    mv::Library library;
    if (!mv::libraryFromIndex (index, juce::File ("/nonexistent/library"), library))
        return 0;

    library.reindex();
    for (const auto& piece : library.pieces)
        (void) piece.displayTitle();

    (void) mv::searchLibrary (library, text.substring (0, 40));
    for (int kind = 0; kind < mv::facetKindCount; ++kind)
        (void) mv::facetCounts (library, (mv::FacetKind) kind, 1);
    return 0;
}
