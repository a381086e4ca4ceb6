// The score editor over the main screen: opened on the current song or on a new score, fed
// with the notes the learner plays, and its song taken back when it closes.

#include "MainComponent.h"
#include "library/LibraryBrowser.h"
#include "look/FocusOnActivation.h"
#include "platform/SettingsKeys.h"

#include "editor/ScoreEditor.h"

#include <algorithm>

namespace mv
{
void MainComponent::EditorDeleter::operator() (editor::ScoreEditor* scoreEditor) const { delete scoreEditor; }

void MainComponent::installEditorHooks()
{
    // The hooks outlive this screen (a language change builds another): they hold a safe
    // pointer and do nothing once it has gone.
    auto& hooks = LibraryBrowser::editorHooks();
    juce::Component::SafePointer<MainComponent> screen (this);
    hooks.editPiece = [screen] (int pieceIndex)
    {
        if (screen == nullptr || pieceIndex < 0 || pieceIndex >= (int) screen->library.pieces.size())
            return;
        if (screen->openLibraryPiece (pieceIndex, true))
            screen->openEditor (false);
    };
    hooks.newScore = [screen]
    {
        if (screen != nullptr)
            screen->openEditor (true);
    };
    hooks.openRecognised = [screen] (const juce::File& scoreFile, const juce::String& imageName)
    {
        if (screen == nullptr)
            return;
        screen->openEditor (true);
        if (screen->editor != nullptr)
            screen->editor->importScore (scoreFile, imageName);
    };
}

void MainComponent::openEditor (bool newScore)
{
    if (editor != nullptr)
        return;

    const int index = songBox.getSelectedId() - 1;
    if (!newScore && !mayEditSong (index))
        return;
    setPlaying (false);
    editedIndex = newScore ? -1 : index;

    editor.reset (new editor::ScoreEditor());
    editor->pageView.setNoteWriting ((NoteWriting) noteWriting);
    editor->pageView.setShowNoteNames (showNoteNames);

    // The editor's notes sound through this screen's routing, like the lesson's.
    juce::Component::SafePointer<MainComponent> screen (this);
    editor->playNote = [screen] (int32_t pitch, bool on)
    {
        if (screen != nullptr)
            screen->playScheduledNote (pitch, on, false);
    };
    editor->onClose = [screen] (const Song& song, bool saved)
    {
        if (screen != nullptr)
            screen->closeEditor (song, saved);
    };

    // The snapshot screen reads no settings: A4 pages.
    editor->setLetterFormat (interactive && settings::read (settings::editorPaper) == 1);
    editor->setPagedView (!interactive || settings::read (settings::editorView) != 1);

    if (newScore)
    {
        editor->editNew();
    }
    else
    {
        const auto file = learnerFiles.find (editedIndex);
        editor->edit (lesson.song, file != learnerFiles.end() ? file->second : juce::File());
        editor->showTitleAs (lesson.song.title, shownSongTitle (editedIndex));
    }

    addAndMakeVisible (*editor);
    layOutEditor();
    takeFocusOnActivation (*editor);
}

void MainComponent::closeEditor (const Song& song, bool saved)
{
    // The editor is still inside its own close command: it is deleted from the queue.
    juce::Component::SafePointer<MainComponent> screen (this);
    juce::MessageManager::callAsync ([screen, song, saved] { finishEditing (screen, song, saved); });
}

void MainComponent::finishEditing (juce::Component::SafePointer<MainComponent> screen, const Song& song,
                                   bool saved)
{
    if (screen == nullptr || screen->editor == nullptr)
        return;
    auto& s = *screen;

    const auto file = s.editor->currentFile();
    s.editor.reset();

    if (s.libraryLoaded)
    {
        // A rescan renumbers the learner's pieces: forget which of them are in the song box.
        for (auto it = s.pieceSongs.begin(); it != s.pieceSongs.end();)
        {
            const bool own = it->first >= 0 && it->first < (int) s.library.pieces.size()
                             && s.library.pieces[(size_t) it->first].ownFile;
            it = own ? s.pieceSongs.erase (it) : std::next (it);
        }
        s.library.rescanUserScores (userScoresFolder());
    }

    if (saved && !song.notes.empty())
    {
        const int index = s.editedIndex;
        if (index >= 0 && index < (int) s.songs.size() && s.learnerFiles.count (index) > 0)
        {
            // The learner's own file, saved over: the entry keeps its place and lesson texts.
            const auto& old = s.songs[(size_t) index];
            auto edited = song;
            edited.id = old.id;
            edited.instructions = old.instructions;
            edited.subtitle = old.subtitle;
            edited.levelText = old.levelText;
            edited.hands = old.hands;
            edited.level = old.level;
            s.songs[(size_t) index] = edited;
            s.songBox.changeItemText (index + 1, edited.title);
            s.rememberSongFile (index, file);
            s.selectSong (index);
        }
        else
        {
            // Remembered first, so that the edit button already knows the learner's file.
            s.rememberSongFile ((int) s.songs.size(), file);
            s.openSong (song, false);
        }
    }
    s.resized();
}

void MainComponent::editorNoteOn (int note)
{
    if (editor != nullptr)
        editor->enterNote (note, 0);
}

bool MainComponent::closeEditorMenu()
{
    if (editor == nullptr || !editor->isShowing())
        return false;
    editor->menu.run (editor::EditorMenu::Command::close);
    return true;
}

void MainComponent::layOutEditor()
{
    // Down to the keyboard panel's top edge: notes are entered by clicking keys too.
    if (editor != nullptr)
        editor->setBounds (0, 0, getWidth(), std::max (0, keyboardPanel.getY()));
}
} // namespace mv
