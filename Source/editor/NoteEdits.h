#pragma once

/** The score editor's note edits, one builder per kind of edit. Each reads the song and the
    selection (indices into the song's notes, in note order) and returns the action that makes
    the edit, or none when the edit would change nothing or is refused; performing it is the
    document's business.

    Message thread only; the builders do not change the song. */

#include "NoteEditAction.h"
#include "SettingsAction.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace mv::editor
{
using Selection = std::vector<uint64_t>;

/** Mode 0 writes the notes over what their hands hold between their earliest start and latest
    end ("Écrire une note"); mode 1 adds them to a chord, skipping a note whose hand and pitch
    already sound from the same beat ("Ajouter à l'accord"). */
std::unique_ptr<NoteEditAction> makeWriteNoteAction (Song& song, const std::vector<SongNote>& notes,
                                                     int mode);

/** Clears the hand from start to start + length ("Écrire un silence"). */
std::unique_ptr<NoteEditAction> makeWriteRestAction (Song& song, int hand, double start, double length);

/** "Effacer". */
std::unique_ptr<NoteEditAction> makeDeleteAction (Song& song, const Selection& selection);

/** Moves the selected notes by semitones ("Changer la hauteur", "Changer d'octave" for whole
    octaves); refused when a note would leave 0 to 127. Other intervals respell the moved notes
    as sharps upwards and flats downwards; octaves keep their spelling. */
std::unique_ptr<NoteEditAction> makeTransposeAction (Song& song, const Selection& selection, int semitones);

/** Gives the selected notes this length ("Changer la durée"); a longer note swallows the other
    unselected notes of its hand that start inside it, except its own chord. */
std::unique_ptr<NoteEditAction> makeDurationAction (Song& song, const Selection& selection, double length);

/** "Changer de main". */
std::unique_ptr<NoteEditAction> makeHandAction (Song& song, const Selection& selection, int hand);

/** Finger 0 to 5, 0 removing the fingering ("Doigté"). */
std::unique_ptr<NoteEditAction> makeFingeringAction (Song& song, const Selection& selection, int finger);

/** Moves each selected note on to its next spelling ("Orthographe"). */
std::unique_ptr<NoteEditAction> makeRespellAction (Song& song, const Selection& selection);

//==============================================================================
/** What writing in hand from `from` to `to` does to the notes there: those starting inside are
    removed; one sounding into the range is cut to end at `from`. */
NoteChanges clearRange (const Song& song, int hand, double from, double to);

/** The notes of the selection in selection order, skipping indices out of range or repeated. */
std::vector<SongNote> selectedNotes (const Song& song, const Selection& selection);

/** An action replacing each selected note with its changed copy (unchanged notes left out). */
std::unique_ptr<NoteEditAction> mapSelectedNotes (Song& song, const Selection& selection,
                                                  const char* untranslatedName,
                                                  const std::function<SongNote (SongNote)>& change);

/** Of the spellings 0, +1, -1, +2, -2 in that order, those that write the pitch on a natural
    within 0 to 127. A C gives 0, +1, -2; a C sharp +1, -1, +2. */
std::vector<int> writtenAccidentalsFor (int pitch);
} // namespace mv::editor
