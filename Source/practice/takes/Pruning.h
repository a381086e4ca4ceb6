#pragma once

/** Keeping the three best takes of a piece: where a new take enters the list, which ones it
    pushes out, and removing the files of those.

    Message thread.
*/

#include "practice/takes/Index.h"

namespace mv
{
struct TakeInsertion
{
    std::vector<TakeIndexEntry> kept;      // best first, at most 3
    std::vector<TakeIndexEntry> displaced; // pushed out by the new take
};

/** The list with the new entry inserted at `place` (from takeRank) and cut back to three. */
TakeInsertion insertTake (std::vector<TakeIndexEntry> entries, const TakeIndexEntry& newEntry, int place);

/** Deletes the files of the displaced entries, but only take files the program made (names
    of the take pattern, inside the piece folder) that no kept entry still names: a
    hand-edited index may name any file of the folder, or one file twice. */
void deleteDisplacedTakes (const juce::File& pieceFolder, const TakeInsertion& insertion);
} // namespace mv
