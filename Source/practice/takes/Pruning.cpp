/*
 * Puts a new take into a best-first list, splits off the entries that no longer fit, and removes
 * their files in a second call. Between the two calls the caller can write the index, so that no
 * file goes while the index still names it.
 */
#include "practice/takes/Pruning.h"

#include "practice/takes/Folders.h"

#include <algorithm>

namespace mv
{
namespace
{
constexpr size_t maxKeptTakes = 3;
}

TakeInsertion insertTake (std::vector<TakeIndexEntry> entries, const TakeIndexEntry& newEntry, int place)
{
    TakeInsertion result;
    // A place outside the list moves to its nearest end, which keeps the iterator below valid.
    const auto at = (size_t) std::clamp (place, 0, (int) entries.size());
    entries.insert (entries.begin() + (std::ptrdiff_t) at, newEntry);

    while (entries.size() > maxKeptTakes)
    {
        result.displaced.push_back (entries.back());
        entries.pop_back();
    }

    result.kept = std::move (entries);
    return result;
}

void deleteDisplacedTakes (const juce::File& pieceFolder, const TakeInsertion& insertion)
{
    for (const auto& entry : insertion.displaced)
    {
        const auto& file = entry.file;
        const bool stillKept = std::any_of (insertion.kept.begin(), insertion.kept.end(),
                                            [&file] (const TakeIndexEntry& k) { return k.file == file; });

        if (!stillKept && file.getParentDirectory() == pieceFolder && isTakeFileName (file.getFileName()))
            file.deleteFile();
    }
}
} // namespace mv
