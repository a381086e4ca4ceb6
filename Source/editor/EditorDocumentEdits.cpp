// The document's edit operations: each builds its action and performs it as one transaction.

#include "EditorDocument.h"

#include "NoteEdits.h"
#include "NoteOrder.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <unordered_set>

namespace mv::editor
{
namespace
{
// Upper limit, in beats, for the end of a rest: with the cursor at 79999 a length of 1 passes and
// a length of 2 is refused.
constexpr double maxBeat = 80000.0;
}

// Puts one note at the cursor in the current hand. Mode 0 also moves the cursor past it; any other
// mode leaves the cursor, as keyPressed needs when it adds to a chord.
bool EditorDocument::writeNote (int pitch, int mode)
{
    const auto length = writtenLength();
    SongNote note;
    note.start = cursor;
    note.length = length;
    note.pitch = pitch;
    note.hand = hand;

    if (!perform (makeWriteNoteAction (song, { note }, mode)))
        return false;

    if (mode == 0)
        cursor += length;
    return true;
}

bool EditorDocument::writeRest()
{
    const auto length = writtenLength();
    // Written as a negated <= so that a NaN sum is refused too.
    if (!(cursor + length <= maxBeat))
        return false;

    // Nothing to clear is fine: the rest is the gap the cursor leaves behind.
    perform (makeWriteRestAction (song, hand, cursor, length));
    // Comes after perform, whose callback may select notes; these steps run whether or not there
    // was anything to clear.
    selection.clear();
    cursor += length;
    ++changeCount;
    return true;
}

bool EditorDocument::deleteSelection() { return perform (makeDeleteAction (song, selection)); }

bool EditorDocument::transposeSelection (int semitones)
{
    return perform (makeTransposeAction (song, selection, semitones));
}

bool EditorDocument::setSelectionDuration (double length)
{
    return perform (makeDurationAction (song, selection, length));
}

bool EditorDocument::setSelectionHand (int newHand)
{
    return perform (makeHandAction (song, selection, newHand));
}

bool EditorDocument::setSelectionFingering (int finger)
{
    return perform (makeFingeringAction (song, selection, finger));
}

bool EditorDocument::respellSelection() { return perform (makeRespellAction (song, selection)); }

bool EditorDocument::applySettings (const SongSettings& settings)
{
    return perform (makeSettingsAction (song, settings));
}

bool EditorDocument::perform (std::unique_ptr<NoteEditAction> action)
{
    if (action == nullptr)
        return false;

    // Wired before performing, because the undo manager runs the action at once. The new
    // transaction makes each call one undo step.
    wire (*action);
    undoManager.beginNewTransaction (action->name);
    // The undo manager owns the action from here, and deletes it at once when it fails.
    return undoManager.perform (action.release());
}

bool EditorDocument::perform (std::unique_ptr<SettingsAction> action)
{
    if (action == nullptr)
        return false;

    action->callback = [this] { ++changeCount; };
    undoManager.beginNewTransaction (i18n::translate ("Réglages du morceau"));
    return undoManager.perform (action.release());
}

// The callback keeps a bare this, so the document must outlive the actions held by its undo
// manager.
void EditorDocument::wire (NoteEditAction& action)
{
    action.callback = [this] (const std::vector<SongNote>& notes)
    {
        selectNotes (notes);
        ++changeCount;
    };
}

// Finds the indexes of the given notes by binary search, which needs song.notes sorted by
// noteLess. Equal notes each take their own index: two wanted copies standing at 4 and 5 select
// both. A note not found is skipped.
void EditorDocument::selectNotes (const std::vector<SongNote>& notes)
{
    std::vector<uint64_t> chosen;
    std::unordered_set<uint64_t> taken;

    for (const auto& wanted : notes)
    {
        auto index = (size_t) (std::lower_bound (song.notes.begin(), song.notes.end(), wanted, noteLess)
                               - song.notes.begin());
        while (index < song.notes.size() && sameNote (song.notes[index], wanted) && taken.count (index) != 0)
            ++index;

        if (index < song.notes.size() && sameNote (song.notes[index], wanted))
        {
            chosen.push_back (index);
            taken.insert (index);
        }
    }

    // Kept ascending, since the key handling takes front() and back() as the first and last
    // selected notes.
    std::sort (chosen.begin(), chosen.end());
    selection = std::move (chosen);
}
} // namespace mv::editor
