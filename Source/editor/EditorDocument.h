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
#include "SongSettings.h"

#include "song/Song.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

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

    juce::File targetFile() const { return target; }
    juce::String footerText() const { return footer; }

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
    JUCE_DECLARE_NON_COPYABLE (EditorDocument)
};

/** "main droite", "main gauche" or "pédalier" (translated). */
juce::String handName (int hand);

/** True for the extensions read as Luam: "luam", "ktr", "luamusic" (any case). */
bool isLuamFile (const juce::File& file);
} // namespace mv::editor
