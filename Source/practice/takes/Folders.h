#pragma once

/** Where the kept takes live: the takes folder, one folder per piece named by its slug, and
    the names of take files.

    The learner's documents folder is given by the owner (the main screen passes the user's
    documents location), so that tests can use a folder of their own.

    Pure functions of their arguments apart from the file-existence checks; message thread.
    The slug's letter test follows the C library's character type, which the program sets
    to UTF-8 at start so that accented letters count as letters.
*/

#include "song/Song.h"

namespace mv
{
/** documentsFolder / "Quenbrel Piano" / "Mes prises". */
juce::File takesFolder (const juce::File& documentsFolder);

/** The piece's folder name: its trimmed title with every run of characters that are neither
    letters nor digits turned into one "-" (none at either end), at most 40 characters,
    "morceau" when nothing is left; then "-" and 8 hexadecimal digits of a hash of the
    identifier (of the title when there is no identifier), so that pieces of the same title
    keep apart. */
juce::String songFileSlug (const Song& song);

/** takesFolder / songFileSlug (song). */
juce::File songTakesFolder (const juce::File& takesFolder, const Song& song);

/** The file for a take saved at `time` in a piece folder: "prise-YYYYMMDD-HHMMSS.luam" in
    local time, or, when that exists, the same with "-2", "-3" ... before ".luam". */
juce::File newTakeFile (const juce::File& pieceFolder, juce::Time time);

/** True for the names that newTakeFile() makes, the only files the program may delete. */
bool isTakeFileName (const juce::String& name);
} // namespace mv
