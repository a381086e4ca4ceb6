// Opening a piece of the library: its file found below the right folder, read through the one
// song-file door, and titled as the index writes it.

#include "Library.h"
#include "LibraryPaths.h"
#include "SongFiles.h"
#include "i18n/Translation.h"

namespace mv
{
juce::File Library::fileOf (const LibraryPiece& piece) const
{
    // Built one component at a time: a stored "~menuet.mid" stays a file of the folder.
    return childFileOf (piece.ownFile ? userFolder : folder, piece.path);
}

bool Library::loadSong (const LibraryPiece& piece, Song& song, juce::String& error) const
{
    const auto file = fileOf (piece);
    if (file == juce::File() || !file.existsAsFile())
    {
        error = i18n::translateWithArgs ("Fichier manquant dans la bibliothèque : %1", { piece.path });
        return false;
    }

    Song read;
    if (!loadSongFile (file, read, error))
        return false;

    // The original: what the song's exports carry. Screens show piece.displayTitle().
    read.title = piece.originalTitle();
    song = std::move (read);
    return true;
}
} // namespace mv
