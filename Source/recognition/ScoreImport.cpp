/*
 * Turns one PDF or picture into a Luam file on disk, in two steps that can also be called apart.
 * The first turns away files of other kinds and picks the reading model; the second titles, sorts
 * and checks the song, then writes it into a fresh folder under a name cleaned for the file
 * system. Nothing is kept between calls: the steps hand over through their reference parameters,
 * and a step that fails ends the chain with its message in `error`.
 */
#include "ScoreImport.h"

#include "PageSource.h"
#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "platform/PrivateWorkFolder.h"
#include "song/luam/Writer.h"

#include <array>

namespace mv
{
namespace
{
/** Names the system keeps for its devices, whatever follows a dot: a file named so cannot be
    opened as a file on the learner's other machines. */
bool isReservedDeviceName (const juce::String& name)
{
    static const std::array<const char*, 4> plain{ "CON", "PRN", "AUX", "NUL" };
    // Only the trimmed part before the first dot counts: "nul .b" gives "nul" and is reserved,
    // while "Concerto" is compared whole and is not.
    const auto stem =
        (name.containsChar ('.') ? name.upToFirstOccurrenceOf (".", false, false) : name).trim();
    for (const char* reserved : plain)
        if (stem.equalsIgnoreCase (reserved))
            return true;
    // Covers COM1 to COM9 and LPT1 to LPT9; "COM10" equals none of them and passes.
    for (const char* prefix : { "COM", "LPT" })
        for (int digit = 1; digit <= 9; ++digit)
            if (stem.equalsIgnoreCase (juce::String (prefix) + juce::String (digit)))
                return true;
    return false;
}
} // namespace

juce::String scoreImageWildcard() { return pageSourceWildcard(); }

bool isScoreImageFile (const juce::File& file) { return isPageSourceFile (file); }

bool recogniseScoreFile (const juce::File& file, OmrResult& result, juce::String& error,
                         const OmrProgress& progress, const OmrCancelled& cancelled)
{
    error.clear();
    if (!isPageSourceFile (file))
    {
        error = i18n::translateWithArgs ("Format non pris en charge : %1 (image ou PDF attendu).",
                                         { file.getFileName() });
        return false;
    }
    const auto source = file.hasFileExtension ("pdf") ? OmrSource::printed : OmrSource::camera;
    return recogniseFile (file, file.getFileNameWithoutExtension(), source, result, error, progress,
                          cancelled, PageOptions());
}

bool runScoreImport (const juce::File& file, juce::File& savedFile, juce::String& error,
                     const OmrProgress& progress, const OmrCancelled& cancelled, juce::StringArray* warnings)
{
    // Cleared first, so that a failed import cannot leave the path of an earlier one with the
    // caller.
    savedFile = juce::File();
    OmrResult result;
    if (!recogniseScoreFile (file, result, error, progress, cancelled))
        return false;
    if (!saveImportedSong (result.song, file, savedFile, error, warnings))
        return false;
    // `progress` may be an empty function, and calling one would throw.
    if (progress != nullptr)
        progress (1.0);
    return true;
}

bool saveImportedSong (Song song, const juce::File& source, juce::File& savedFile, juce::String& error,
                       juce::StringArray* warnings)
{
    savedFile = juce::File();
    // Filled in before the file name and the score are made, since both take the title from here.
    if (song.title.isEmpty())
        song.title = source.getFileNameWithoutExtension();
    song.sort();
    // Tested before any folder is made, so a song without notes leaves nothing on disk.
    if (song.notes.empty())
    {
        error = i18n::translateWithArgs ("Aucune note reconnue dans %1.", { source.getFileName() });
        return false;
    }

    // A private folder of the learner's own: in the shared temporary folder another user could
    // make the folder first, or a link in its place, and read or swap the learner's scores.
    const auto imports = privateWorkFolder (" import");
    if (imports == juce::File())
    {
        const auto wanted = privateWorkBase().getChildFile (juce::String (productName) + " import");
        error = i18n::translateWithArgs ("Impossible de créer le dossier %1", { wanted.getFullPathName() });
        return false;
    }

    // A random folder for each import lets two songs of the same title keep the same plain file
    // name without one overwriting the other.
    const auto folder = imports.getChildFile (juce::Uuid().toString().toLowerCase());
    const auto file = folder.getChildFile (safeFileName (song.title, source) + ".luam");
    const auto comment = i18n::translateWithArgs (
        "Partition importée de « %1 » par %2 (lecture automatique : modèle Zeus, CC BY-SA 4.0).",
        { source.getFileName(), productName });
    if (!saveLuamFile (song, file, error, juce::StringArray (comment), {}, warnings))
        return false;
    savedFile = file;
    return true;
}

juce::String legalNamePart (const juce::String& text)
{
    auto name =
        juce::File::createLegalFileName (text).trim().trimCharactersAtStart (". ").trimCharactersAtEnd (". ");
    // The cut can land just behind a blank or a dot, so the end is trimmed again: with a dot as
    // 80th character at most 79 remain.
    if (name.length() > 80)
        name = name.substring (0, 80).trimCharactersAtEnd (". ");
    return name;
}

juce::String safeFileName (const juce::String& title, const juce::File& source)
{
    auto name = legalNamePart (title);
    if (name.isEmpty())
        name = legalNamePart (source.getFileNameWithoutExtension());
    if (name.isEmpty())
        name = "partition";
    // Tested last because the fallback can be reserved too: the title "..." with the source
    // "aux.pdf" gives "aux", then "_aux".
    if (isReservedDeviceName (name))
        name = "_" + name;
    return name;
}
} // namespace mv
