/*
 * Replaces notes in a song by value, using the same routine forwards and backwards. An edit enters
 * through makeNoteEditAction, which turns down empty changes and breaches of the limits; the
 * action then keeps both lists, and perform and undo hand them to replaceNotes in opposite order.
 * That function searches by bisection, so song.notes must already be sorted by noteLess, and it
 * leaves them sorted for the next edit.
 */
#include "NoteEditAction.h"

#include "NoteOrder.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace mv::editor
{
namespace
{
constexpr size_t maxNotes = 100000;
constexpr double maxBeat = 80000.0;

/** Few notes go in one by one; many are merged in a single pass so that pasting or undoing a
    large deletion stays linear in the song. */
constexpr size_t mergeThreshold = 8;

// The tests state what must hold, so a NaN start or length is refused too: comparisons with NaN
// are false. The hand is not tested here.
bool acceptable (const SongNote& note)
{
    return note.start >= 0.0 && note.length > 0.0 && note.start + note.length <= maxBeat && note.pitch >= 0
           && note.pitch <= 127 && note.finger >= 0 && note.finger <= 5;
}
} // namespace

NoteEditAction::NoteEditAction (Song& editedSong, NoteChanges changes, const juce::String& translatedName)
    : song (&editedSong)
    , removed (std::move (changes.removed))
    , added (std::move (changes.added))
    , name (translatedName)
{
}

bool NoteEditAction::perform()
{
    if (!replaceNotes (*song, removed, added))
        return false;

    if (callback)
        callback (added);
    return true;
}

bool NoteEditAction::undo()
{
    if (!replaceNotes (*song, added, removed))
        return false;

    if (callback)
        callback (removed);
    return true;
}

int NoteEditAction::getSizeInUnits() { return (int) (removed.size() + added.size() + 1); }

bool replaceNotes (Song& song, const std::vector<SongNote>& remove, const std::vector<SongNote>& add)
{
    auto& notes = song.notes;

    std::vector<size_t> taken;
    taken.reserve (remove.size());
    std::unordered_set<size_t> takenSet;

    for (const auto& wanted : remove)
    {
        // lower_bound lands on the first of a run of equal notes. With equal notes at 4 and 5,
        // both to be removed, the first search takes 4 and the second steps past it to 5.
        auto index =
            (size_t) (std::lower_bound (notes.begin(), notes.end(), wanted, noteLess) - notes.begin());
        while (index < notes.size() && sameNote (notes[index], wanted) && takenSet.count (index) != 0)
            ++index;

        // Nothing has been written yet, so giving up here leaves the song as it was.
        if (index >= notes.size() || !sameNote (notes[index], wanted))
            return false;

        taken.push_back (index);
        takenSet.insert (index);
    }

    if (!taken.empty())
    {
        // The pass below needs ascending indices, whatever the order of the list. Taking 1 and 3
        // out of five notes moves 2 to 1 and 4 to 2, then cuts the size to 3.
        std::sort (taken.begin(), taken.end());
        size_t write = taken.front();
        size_t next = 0;
        for (size_t read = taken.front(); read < notes.size(); ++read)
        {
            if (next < taken.size() && taken[next] == read)
            {
                ++next;
                continue;
            }
            notes[write++] = notes[read];
        }
        notes.resize (write);
    }

    if (add.size() <= mergeThreshold)
    {
        for (const auto& note : add)
            notes.insert (std::upper_bound (notes.begin(), notes.end(), note, noteLess), note);
    }
    else
    {
        // Equal notes end up after those already there and in list order, as one-by-one
        // insertion would leave them.
        const auto oldSize = (std::ptrdiff_t) notes.size();
        notes.insert (notes.end(), add.begin(), add.end());
        std::stable_sort (notes.begin() + oldSize, notes.end(), noteLess);
        std::inplace_merge (notes.begin(), notes.begin() + oldSize, notes.end(), noteLess);
    }

    return true;
}

std::unique_ptr<NoteEditAction> makeNoteEditAction (Song& song, NoteChanges changes,
                                                    const char* untranslatedName)
{
    if (changes.removed.empty() && changes.added.empty())
        return {};

    // Counted without underflow: removing more notes than the song holds fails later anyway.
    if (song.notes.size() + changes.added.size() > maxNotes + changes.removed.size())
        return {};

    // Only the added notes are tested, so a note already outside the limits can still be removed.
    if (!std::all_of (changes.added.begin(), changes.added.end(), acceptable))
        return {};

    return std::make_unique<NoteEditAction> (song, std::move (changes), i18n::translate (untranslatedName));
}
} // namespace mv::editor
