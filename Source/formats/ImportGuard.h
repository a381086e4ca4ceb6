#pragma once

/** The guard every score-reading entry point runs its work in.

    The work either finishes (and moves its song into the caller's) or throws. A ParseFailure
    becomes false plus its message; any other standard exception (out of memory, a length error
    on a hostile size) becomes false plus the fixed message of that entry point, so a damaged
    file never escapes as an exception. The caller's song is only touched by the work itself,
    after everything has succeeded. Any thread. */

#include <juce_core/juce_core.h>

#include <functional>

namespace mv::score
{
enum class ImportEntry
{
    musicXmlText,    // "Fichier MusicXML invalide ou trop gros."
    mxlArchive,      // "Archive MXL illisible."
    museScoreText,   // "Fichier MuseScore invalide ou trop gros."
    museScoreArchive // "Archive MuseScore illisible ou trop grosse."
};

/** The translated message an entry point gives for a failure that is not a ParseFailure. */
juce::String otherFailureMessage (ImportEntry entry);

/** Runs the work; true when it returned, else false with the message in `error`
    (`error` is left alone on success). */
bool runImportGuarded (ImportEntry entry, juce::String& error, const std::function<void()>& work);
} // namespace mv::score
