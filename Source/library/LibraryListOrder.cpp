/*
 * Filters first, then sorts the surviving indices in place. The level sort comes second and is
 * stable, so it keeps the order left by the step before.
 */
#include "LibraryListOrder.h"

#include <algorithm>

namespace mv
{
std::vector<int> libraryListRows (const Library& library, const juce::String& query,
                                  const LibraryFilter& filter, bool byComposer, bool easiestFirst)
{
    auto rows = filteredPieces (library, query, filter);
    const auto& pieces = library.pieces;

    if (byComposer)
        std::sort (rows.begin(), rows.end(),
                   [&pieces] (int a, int b)
                   { return pieces[(size_t) a].composerOrder < pieces[(size_t) b].composerOrder; });

    if (easiestFirst)
    {
        const auto key = [&pieces] (int index)
        {
            const auto level = pieces[(size_t) index].level;
            // Zero or a negative level counts as missing: 0.0 becomes 1e9 and lands after 9.0.
            return level > 0.0 ? level : 1e9;
        };
        std::stable_sort (rows.begin(), rows.end(), [&key] (int a, int b) { return key (a) < key (b); });
    }
    return rows;
}
} // namespace mv
