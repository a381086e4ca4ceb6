// The learner's folder "Mes partitions": scanned into library pieces, taken over from the
// adding thread's copy, and emptied piece by piece into the recycle bin.

#include "Library.h"
#include "LibraryPaths.h"
#include "RecycleBin.h"
#include "SongFiles.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "platform/ProgramFolders.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace mv
{
namespace
{
const char* const learnerSource = "mes-partitions";

juce::String refusal()
{
    return i18n::translate ("Seules les partitions ajoutées par le joueur peuvent être retirées.");
}

void removeOwnPieces (std::vector<LibraryPiece>& pieces)
{
    pieces.erase (
        std::remove_if (pieces.begin(), pieces.end(), [] (const LibraryPiece& p) { return p.ownFile; }),
        pieces.end());
}

/** Every song file below folder into found, following links to folders but entering each real
    folder once: the framework's own cycle check lets a link to an ancestor of the scanned
    folder loop until the path grows too long. */
void collectSongFiles (const juce::File& folder, const juce::File& root,
                       std::set<std::pair<dev_t, ino_t>>& visited, std::vector<LibraryPiece>& found)
{
    struct stat info
    {
    };
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0
        || !visited.insert ({ info.st_dev, info.st_ino }).second)
        return;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        if (entry.isDirectory())
        {
            collectSongFiles (file, root, visited, found);
        }
        else if (isSongFile (file))
        {
            // Every file, then the song extensions ignoring case: the framework's wildcards
            // match case-sensitively here, and "Menuet.MID" is a song file like any other.
            if (auto piece = userPieceFor (file, root); piece.title.isNotEmpty())
                found.push_back (std::move (piece));
        }
    }
}

size_t catalogueCount (const std::vector<LibraryPiece>& pieces)
{
    return (size_t) std::count_if (pieces.begin(), pieces.end(),
                                   [] (const LibraryPiece& p) { return !p.ownFile; });
}
} // namespace

juce::File userScoresFolder() { return folders::documentsFolder().getChildFile ("Mes partitions"); }

LibraryPiece userPieceFor (const juce::File& file, const juce::File& folder)
{
    LibraryPiece piece;
    piece.ownFile = true;
    piece.source = learnerSource;
    piece.path = file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
    piece.title = file.getFileNameWithoutExtension().replaceCharacter ('_', ' ').trim();

    if (const auto parent = file.getParentDirectory(); parent != folder)
        piece.composer = parent.getFileName();

    piece.license = i18n::translate ("fichier personnel");
    piece.attribution = i18n::translateWithArgs ("Mes partitions : %1", { piece.path });
    return piece;
}

void Library::ensureUserSource()
{
    if (findSource (learnerSource) != nullptr)
        return;

    Source source;
    source.id = learnerSource;
    source.name = i18n::translate ("Mes partitions");
    source.license = i18n::translate ("fichiers ajoutés par le joueur");
    sources.push_back (std::move (source));
}

void Library::rescanUserScores (const juce::File& scanned)
{
    removeOwnPieces (pieces);
    userFolder = scanned;
    ensureUserSource();

    std::vector<LibraryPiece> found;
    std::set<std::pair<dev_t, ino_t>> visited;
    if (scanned != juce::File() && scanned.isDirectory())
        collectSongFiles (scanned, scanned, visited, found);

    std::stable_sort (found.begin(), found.end(),
                      [] (const LibraryPiece& a, const LibraryPiece& b)
                      { return text::compareNaturalIgnoringCase (a.path, b.path) < 0; });

    for (auto& piece : found)
        pieces.push_back (std::move (piece));

    reindex();
}

void Library::takeUserPieces (Library& other)
{
    if (other.folder == folder && catalogueCount (other.pieces) == catalogueCount (pieces))
    {
        *this = std::move (other);
        return;
    }

    removeOwnPieces (pieces);
    for (auto& piece : other.pieces)
        if (piece.ownFile)
            pieces.push_back (piece);

    userFolder = other.userFolder;
    ensureUserSource();
    reindex();
}

bool Library::removeUserPiece (const juce::String& path, juce::String& error)
{
    const auto piece =
        path.isEmpty() ? pieces.end()
                       : std::find_if (pieces.begin(), pieces.end(),
                                       [&] (const LibraryPiece& p) { return p.ownFile && p.path == path; });
    if (piece == pieces.end())
    {
        error = refusal();
        return false;
    }

    const auto file = fileOf (*piece);
    if (file == juce::File())
    {
        // A stored path that leads out of the learner's folder: nothing there is ours to move.
        error = refusal();
        return false;
    }

    if (file.existsAsFile() && !moveToRecycleBin (file))
    {
        error =
            i18n::translateWithArgs ("Impossible de mettre à la corbeille : %1", { file.getFullPathName() });
        return false;
    }

    const auto companion = improCompanionOf (file);
    const bool companionGone = !companion.existsAsFile() || moveToRecycleBin (companion);

    rescanUserScores (userFolder);

    if (!companionGone)
    {
        error = i18n::translateWithArgs ("Impossible de mettre à la corbeille : %1",
                                         { companion.getFullPathName() });
        return false;
    }
    return true;
}

bool Library::removeUserPieceAt (int index, juce::String& error)
{
    if (index < 0 || (size_t) index >= pieces.size() || !pieces[(size_t) index].ownFile)
    {
        error = refusal();
        return false;
    }

    // A copy: the rescan replaces the piece the path came from.
    const auto path = pieces[(size_t) index].path;
    return removeUserPiece (path, error);
}
} // namespace mv
