#pragma once

/** How the staff score draws its notes: a plain record shared by the settings dialog's
    "Partition" page and the main screen, which keeps it under the settings keys
    "scoreAccidentals", "scoreNamesPlace" and "scoreColourNotes". Any thread. */

namespace mv::solfege
{
struct ScoreOptions
{
    int accidentals = 0;      // 1: the key signature after the clef; 0: before each altered note
    int namesPlace = 0;       // 1: note names above the note; 0: below
    bool colourNotes = false; // every note in the key colour code instead of black ink

    bool operator== (const ScoreOptions&) const = default;
};
} // namespace mv::solfege
