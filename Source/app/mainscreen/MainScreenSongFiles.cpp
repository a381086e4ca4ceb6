// Songs that come from outside the song box: files the learner chooses, pieces of the library,
// and the rule that decides which of them the score editor may take.

#include "LessonInfoFromIndex.h"
#include "MainComponent.h"
#include "SongEditingRule.h"
#include "SongFileKind.h"
#include "i18n/Translation.h"
#include "library/SongFiles.h"

namespace mv
{
namespace
{
void showWarning (MainComponent& screen, const juce::String& title, const juce::String& message)
{
    if (screen.warningBox)
    {
        screen.warningBox (title, message);
        return;
    }
    // Without a display no box can open (the framework would crash looking for one).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {},
                                            &screen);
}

bool isInside (const juce::File& file, const juce::File& folder)
{
    return folder != juce::File() && file.isAChildOf (folder);
}
} // namespace

bool MainComponent::openLibraryPiece (int pieceIndex, bool showError)
{
    if (pieceIndex < 0 || pieceIndex >= (int) library.pieces.size())
        return false;

    if (const auto known = pieceSongs.find (pieceIndex); known != pieceSongs.end())
    {
        selectSong (known->second);
        return true;
    }

    const auto& piece = library.pieces[(size_t) pieceIndex];
    Song song;
    juce::String error;
    if (!library.loadSong (piece, song, error))
    {
        if (showError)
            showWarning (*this, tr ("Bibliothèque"), error);
        return false;
    }

    // Kept in French, the index's language: the lesson card translates them when it shows them,
    // so a change of language never leaves them in the language they were opened in.
    song.id = (piece.ownFile ? "user:" : "library:") + piece.path;
    song.instructions = piece.instructions;
    song.subtitle = piece.subtitle;
    song.levelText = piece.levelText;
    song.level = piece.level;
    song.hands = piece.hands;

    const int index = (int) songs.size();
    if (piece.ownFile)
        rememberSongFile (index, library.fileOf (piece));
    pieceSongs[pieceIndex] = index;
    openSong (song, true);
    return true;
}

void MainComponent::openSongFile()
{
    fileChooser =
        std::make_unique<juce::FileChooser> (tr ("Choisir un morceau (Luam, MIDI, MusicXML ou MuseScore)"),
                                             juce::File(), songFileWildcard(), true);
    juce::Component::SafePointer<MainComponent> screen (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode
                                  | juce::FileBrowserComponent::canSelectFiles,
                              [screen] (const juce::FileChooser& chooser)
                              {
                                  if (screen != nullptr)
                                      screen->loadChosenFile (chooser.getResult());
                              });
}

int MainComponent::libraryPieceOfFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return -1;
    // The library folder the file lies in: the shipped one, or a copy of it (the source tree's).
    auto folder = file.getParentDirectory();
    for (int depth = 0; depth < 3 && !folder.getChildFile ("library.json").existsAsFile(); ++depth)
        folder = folder.getParentDirectory();
    if (!folder.getChildFile ("library.json").existsAsFile())
        return -1;

    // The index is small: read now rather than leave the piece untitled in the UI language.
    if (!libraryLoaded && libraryLoader == nullptr)
    {
        juce::String error;
        if (!Library::load (shippedLibraryFolder(), library, error))
            return -1;
        libraryLoaded = true;
    }
    const auto path = file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
    for (size_t i = 0; i < library.pieces.size(); ++i)
    {
        const auto& piece = library.pieces[i];
        if (piece.ownFile || piece.path != path)
            continue;
        const auto own = library.fileOf (piece);
        if (own == file || own.hasIdenticalContentTo (file))
            return (int) i;
    }
    return -1;
}

void MainComponent::loadChosenFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return;

    // A piece of the shipped library is the same piece however it is opened: titled, introduced
    // and kept as the library has it.
    if (const int piece = libraryPieceOfFile (file); piece >= 0 && openLibraryPiece (piece, true))
        return;

    Song song;
    juce::String error;
    if (!loadSongFile (file, song, error))
    {
        showWarning (*this, songFileKindTitle (file), error);
        return;
    }

    lessonInfoFromIndex (file, song);
    // Remembered before it is selected, so that the edit button already knows a learner's file.
    rememberSongFile ((int) songs.size(), file);
    openSong (song, false);
}

void MainComponent::rememberSongFile (int songIndex, const juce::File& file)
{
    const auto folder = library.userFolder != juce::File() ? library.userFolder : userScoresFolder();
    if (file.existsAsFile() && isInside (file, folder))
        learnerFiles[songIndex] = file;
}

bool MainComponent::mayEditSong (int index)
{
    if (index < 0 || index >= (int) songs.size())
        return true;

    const auto licenceOf = [this] (const juce::String& path)
    {
        for (const auto& piece : library.pieces)
            if (!piece.ownFile && piece.path == path)
                return piece.license;
        return juce::String();
    };
    return songIdAllowsEditing (songs[(size_t) index].id, learnerFiles.count (index) > 0, licenceOf);
}
} // namespace mv
