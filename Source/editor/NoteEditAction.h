#pragma once

/** One undoable change of a song's notes, kept as values: the notes it takes out and the notes
    it puts in. Undo swaps the two lists, so an action never depends on indices that later edits
    may have moved, and it fails cleanly (changing nothing) when its notes are no longer there.

    Message thread only, like the document that owns the song and the undo history. */

#include "song/Song.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace mv::editor
{
/** What an edit does to the notes. */
struct NoteChanges
{
    std::vector<SongNote> removed;
    std::vector<SongNote> added;
};

class NoteEditAction : public juce::UndoableAction
{
public:
    NoteEditAction (Song& editedSong, NoteChanges changes, const juce::String& translatedName);

    /** Takes `removed` out and puts `added` in; false (nothing changed) when a note to remove is
        missing. Tells the callback which notes it produced. */
    bool perform() override;

    /** The reverse, telling the callback the notes put back. */
    bool undo() override;

    /** Removed + added notes + 1: the history's memory limit counts notes. */
    int getSizeInUnits() override;

    std::function<void (const std::vector<SongNote>&)> callback; ///< may be empty
    Song* song = nullptr;                                        ///< not owned; outlives the action
    std::vector<SongNote> removed;
    std::vector<SongNote> added;
    juce::String name; ///< translated; also the name of the action's undo transaction
};

/** Takes each note of `remove` out of the song (the first equal note not already taken, found by
    bisection in note order), then inserts each note of `add` after the last note not greater
    than it. The notes stay in note order. False, with the song unchanged, when a note to remove
    is not in the song. */
bool replaceNotes (Song& song, const std::vector<SongNote>& remove, const std::vector<SongNote>& add);

/** The action for these changes, or none when they change nothing or would break the song's
    limits: more than 100000 notes, an added note starting before 0 or ending after 80000
    beats, a length not above 0, a pitch outside 0 to 127 or a finger outside 0 to 5.
    `untranslatedName` is the French name, translated here. */
std::unique_ptr<NoteEditAction> makeNoteEditAction (Song& song, NoteChanges changes,
                                                    const char* untranslatedName);
} // namespace mv::editor
