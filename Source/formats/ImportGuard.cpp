/*
 * Runs score-reading work and turns its exceptions into a false result, with the message taken
 * from the exception or picked by entry point.
 */
#include "ImportGuard.h"

#include "ParseFailure.h"
#include "i18n/Translation.h"

#include <exception>

namespace mv::score
{
juce::String otherFailureMessage (ImportEntry entry)
{
    switch (entry)
    {
        case ImportEntry::musicXmlText:
            return tr ("Fichier MusicXML invalide ou trop gros.");
        case ImportEntry::mxlArchive:
            return tr ("Archive MXL illisible.");
        case ImportEntry::museScoreText:
            return tr ("Fichier MuseScore invalide ou trop gros.");
        // Shares the return after the switch, so a value outside the enumeration also yields a
        // message.
        case ImportEntry::museScoreArchive:
            break;
    }
    return tr ("Archive MuseScore illisible ou trop grosse.");
}

bool runImportGuarded (ImportEntry entry, juce::String& error, const std::function<void()>& work)
{
    try
    {
        // Only a throw counts as failure: work that returns early still gives true.
        work();
        return true;
    }
    catch (const ParseFailure& failure)
    {
        error = failure.message;
    }
    catch (const std::exception&)
    {
        // Out of memory and the like: a damaged or oversized file, never a crash of the caller.
        error = otherFailureMessage (entry);
    }
    return false;
}
} // namespace mv::score
