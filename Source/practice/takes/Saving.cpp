/*
 * Ranks a take against the kept ones, writes its file, then the index, and last deletes what was
 * pushed out. In that order a former take is deleted only once the new index no longer needs it,
 * and a failed write returns before that point.
 */
#include "practice/takes/Saving.h"

#include "i18n/ProductName.h"
#include "i18n/Utf8.h"
#include "practice/takes/Folders.h"
#include "practice/takes/Pruning.h"
#include "song/CheckedFileWriting.h"
#include "song/luam/Writer.h"

#include <algorithm>

namespace mv
{
namespace
{
juce::StringArray takeHeader (const Song& piece, int score, juce::Time savedAt)
{
    return { "Prise du joueur (" + juce::String (productName) + ", methode/enregistrement)",
             "Morceau : " + piece.title, "Score : " + juce::String (score) + " %",
             "Date : " + savedAt.toISO8601 (true) };
}

/** Writes the take through its temporary file; on failure sets the error. */
bool writeTakeFile (const Song& take, const juce::File& file, const juce::StringArray& header,
                    juce::String& error)
{
    if (replaceFileThroughTemporary (file, writeLuam (take, header, {}, nullptr)))
        return true;

    error = utf8 ("Prise impossible à écrire : ") + file.getFullPathName();
    return false;
}
} // namespace

int saveTake (const juce::File& takesFolder, const Song& piece, const Song& take, int score,
              juce::Time savedAt, juce::String& error)
{
    // Clamped as the index reader clamps the kept scores, so that both are compared on one scale.
    score = std::clamp (score, 0, 100);
    const auto pieceFolder = songTakesFolder (takesFolder, piece);
    const auto entries = readTakeIndex (pieceFolder);

    std::vector<int> keptScores;
    for (const auto& entry : entries)
        keptScores.push_back (entry.score);

    const int place = takeRank (keptScores, score);
    // Decided before the folder is created, so a take that is turned down leaves nothing on disk.
    if (place < 0 || take.notes.empty())
        return -1;

    if (!pieceFolder.createDirectory())
    {
        error = utf8 ("Dossier impossible à créer : ") + pieceFolder.getFullPathName();
        return -1;
    }

    const auto file = newTakeFile (pieceFolder, savedAt);
    if (!writeTakeFile (take, file, takeHeader (piece, score, savedAt), error))
        return -1;

    const auto insertion = insertTake (entries, { file, score, savedAt }, place);

    // Without its index entry the new file would be listed nowhere, so it is removed again; the
    // displaced takes still have their files at this point.
    if (!writeTakeIndex (pieceFolder, piece, insertion.kept))
    {
        file.deleteFile();
        error = utf8 ("Index des prises impossible à écrire : ") + pieceFolder.getFullPathName();
        return -1;
    }

    deleteDisplacedTakes (pieceFolder, insertion);
    return place;
}
} // namespace mv
