#pragma once

/** The model behind the score editor: the one song being edited, the file it came from and the
    file "Enregistrer" writes, what its Luam source holds that the editor cannot keep, its
    header comments and rights, the undo history and the entry state (cursor, hand, length,
    input mode, selection).

    The editor screen owns one document for its whole life and replaces its content when
    another score is opened; the views read it and move its cursor and selection; the menu
    calls its file operations; the PDF export builds a temporary one to paint pages.

    Invariants kept by every operation here: the song's notes are in note order (noteLess),
    the selection holds valid indices of them, ascending and without duplicates, and
    openedFromLuam is true only while file and target are the same Luam file.

    A plain class, not a component. Message thread only; no lock.
*/

#include "LuamCheck.h"
#include "NoteEditAction.h"
#include "NoteEntryState.h"
#include "SettingsAction.h"
#include "SongSettings.h"

#include "song/Song.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{
class KeyPress;
}

namespace mv::editor
{
class EditorDocument
{
public:
    /** A new score: empty title, 4/4 at 90, key 0, the default footer, page format A4. */
    EditorDocument();

    //==========================================================================
    // Operations that replace the edited song; each ends in setSong.

    /** Edits a copy of the song, sorted in note order; it is also the saved copy. Clears the
        undo history and the entry state, takes the check record's lost signs, header comments
        and rights, and counts one change. */
    void setSong (const Song& song, const juce::File& file, const juce::File& target, bool openedFromLuam,
                  const LuamCheck& check);

    /** A song with only these settings; no file. The editor passes "Nouvelle partition"
        (translated), 4, 4, 90, 0 and no target. */
    void newScore (const juce::String& title, int numerator, int denominator, double tempo, int keyFifths,
                   const juce::File& target);

    /** A song that lives only in memory: no file. */
    void loadSong (const Song& song, const juce::File& target);

    /** A new song with these settings; no file. */
    void startFromSettings (const SongSettings& settings, const juce::File& target);

    /** Opens a score file so that "Enregistrer" writes back over it (a Luam file) or beside it
        (any other format: the sibling ".luam", or "Name(2).luam"... when that exists). False
        with the opener's translated message when the file cannot be read; the document is
        then unchanged. */
    bool open (const juce::File& file, juce::String& error);

    /** Takes the content of a score file as a new, untitled score: no file, no target, no
        saving restriction; the header comments say where it came from ("D'après %1",
        "Importé de %1 ; perdu : %2"). sourceName, when not empty, is the name shown instead of
        the file's. False with the opener's message, the document unchanged. */
    bool importFile (const juce::File& file, juce::String& error, const juce::String& sourceName);

    //==========================================================================
    // Writing the song. Each failing operation returns false with one translated message in
    // error and leaves the document's fields as they were. warnings, when given, receives the
    // writers' loss lines.

    /** "Enregistrer": over the target. Refused while lostSigns is not empty. The first save
        over an opened Luam file keeps a copy of it as "<name>.orig", never replaced. */
    bool save (juce::String& error, juce::StringArray* warnings = nullptr);

    /** "Enregistrer sous…": dest with its extension made ".luam" becomes file and target; the
        header notes what the source lost. */
    bool saveAs (const juce::File& dest, juce::String& error, juce::StringArray* warnings = nullptr);

    /** Into the learner's scores folder (created when missing): over the target when it lies
        there, else under a new name made from the title (libraryFileFor). */
    bool saveToLibrary (const juce::File& folder, juce::String& error, juce::StringArray* warnings = nullptr);

    /** Writes the song in the format of dest's extension (ExportFormats.h); changes nothing in
        the document. Refuses the open score's own file and unknown extensions. */
    bool exportTo (const juce::File& dest, juce::String& error, juce::StringArray* warnings = nullptr);

    /** headerComments, the editor's credit line once, then extraLine when not empty. */
    juce::StringArray headerCommentsFor (const juce::String& extraLine) const;

    /** The target's full path followed by ".edit"; none without a target. */
    juce::File autosaveFile() const;
    bool writeAutosave (juce::String& error) const;
    /** The autosave file exists, reads as Luam and holds the edited song. */
    bool autosaveMatches() const;
    /** Takes the autosave file's song as the edited one: modified, undo history cleared. */
    bool restoreAutosave (juce::String& error);

    juce::File targetFile() const { return target; }
    juce::String footerText() const { return footer; }

    //==========================================================================
    // Edits. Each is one named undo transaction; each returns true when it changed the song.
    // A refused edit changes nothing: not the song, the selection, the cursor or the history.
    // After a note edit, its undo or its redo, the notes it produced are the selection.

    /** Writes a note of the current length at the cursor in the current hand: mode 0 over
        what is there, moving the cursor on; mode 1 adding it to the chord at the cursor. */
    bool writeNote (int pitch, int mode);

    /** Clears the current length at the cursor and moves the cursor on; false when the rest
        would end after beat 80000. Leaves nothing selected. */
    bool writeRest();

    bool deleteSelection();
    bool transposeSelection (int semitones);
    bool setSelectionDuration (double length);
    bool setSelectionHand (int newHand);
    bool setSelectionFingering (int finger); ///< 1 to 5, or 0 to remove the fingering
    bool respellSelection();
    bool applySettings (const SongSettings& settings);

    bool undo() { return undoManager.undo(); }
    bool redo() { return undoManager.redo(); }

    /** Runs the action as a new transaction; false for none or when it fails. */
    bool perform (std::unique_ptr<NoteEditAction> action);
    bool perform (std::unique_ptr<SettingsAction> action);

    /** Selects these notes by value: for each, the first equal note of the song not already
        chosen; notes no longer in the song are skipped. */
    void selectNotes (const std::vector<SongNote>& notes);

    //==========================================================================
    /** The editing keys: letters write notes, digits choose lengths, arrows walk the notes or
        move the cursor. True when the key was used. The screen handles the space bar and its
        menu shortcuts before calling this. */
    bool keyPressed (NoteEntryState& entry, const juce::KeyPress& key);

    //==========================================================================
    double cursor = 0.0;   ///< beat where the next note or rest is written; never negative
    int32_t hand = 0;      ///< 0 right hand, 1 left hand, 2 pedals
    double duration = 1.0; ///< beats of the next note or rest before dotting
    bool dotted = false;   ///< the written length is duration x 1.5
    bool inputMode = false;
    std::vector<uint64_t> selection; ///< indices into song.notes, ascending, no duplicates

    Song song;      ///< notes always in note order
    Song savedSong; ///< as last opened or saved

    juce::File file;   ///< opened from; none for a new, imported or in-memory song
    juce::File target; ///< what "Enregistrer" writes; none until the score has a file
    bool openedFromLuam = false;

    juce::StringArray lostSigns;      ///< what the opened Luam file holds that saving would lose
    juce::StringArray headerComments; ///< written at the head of every Luam file saved
    juce::String rights;              ///< written back into the song header of every Luam file saved

    juce::UndoManager undoManager{ 16777216, 1000 };
    int32_t changeCount = 0; ///< counts changes of the song or selection; views compare it
    int32_t pageFormat = 0;  ///< PageFormat: 0 A4, 1 US Letter
    juce::String footer;

private:
    /** Has the action select what it produces and count the change. */
    void wire (NoteEditAction& action);

    double writtenLength() const { return dotted ? duration * 1.5 : duration; }
    void moveBetweenNotes (bool forwards);

    JUCE_DECLARE_NON_COPYABLE (EditorDocument)
};

/** The file saveToLibrary writes for a title: the title trimmed and made a legal file name
    (cut on a character boundary so that it and its ".luam.edit.tmp" and "(9999)" fit in 255
    bytes), "Partition" (translated) when nothing is left, then ".luam" or "(2).luam" ...
    "(9999).luam", whichever is free first, always inside the folder. None when every one of
    those names is taken. */
juce::File libraryFileFor (const juce::File& folder, const juce::String& title);

/** "main droite", "main gauche" or "pédalier" (translated). */
juce::String handName (int hand);

/** True for the extensions read as Luam: "luam", "ktr", "luamusic" (any case). */
bool isLuamFile (const juce::File& file);
} // namespace mv::editor
