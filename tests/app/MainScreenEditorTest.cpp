// The score editor over the main screen: which songs it opens, the notes played into it, the
// captions it hides, the browser's hooks, and the edited song taken back in place or as a new
// entry. "OnScreen..." tests open a real window on the private X server.

#include "PrivateXServer.h"
#include "ScratchHome.h"
#include "app/MainWindow.h"
#include "app/mainscreen/MainComponent.h"
#include "editor/ScoreEditor.h"
#include "i18n/Translation.h"
#include "library/Library.h"
#include "library/LibraryBrowser.h"
#include "song/BuiltInSongs.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

namespace
{
using mv::MainComponent;

// Being initialised at namespace scope makes the call run before the tests start. Nothing reads
// the value, hence the attribute.
[[maybe_unused]] const bool editorDisplay = apptest::startDisplayBeforeTests();

// Runs the message loop for the given time so that queued callbacks and window events are
// delivered; without it nothing asynchronous advances in a test.
void pump (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The index must be valid for builtInSongs(), as it is not checked. A failed ASSERT leaves only
// this helper: the calling test is marked as failed but goes on.
void writeSong (const juce::File& file, int builtIn)
{
    file.getParentDirectory().createDirectory();
    juce::String error;
    ASSERT_TRUE (mv::saveLuamFile (mv::builtInSongs()[(size_t) builtIn], file, error)) << error;
}

MainComponent::Options snapshotForm()
{
    MainComponent::Options options;
    // Always in the foreground, so results do not depend on which window has the focus.
    options.isForeground = [] { return true; };
    return options;
}

/** A snapshot-form screen over a library of one CC0 piece, and a learner's file. */
struct Editing : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
        screen.setSize (1280, 800);
        auto& library = screen.library;
        // The screen already exists when SetUp runs, so its library is filled by hand. The piece's
        // path is relative to this folder, and the file written below must bear the same name.
        library.folder = home.root.getChildFile ("Bibliotheque");
        library.userFolder = mv::userScoresFolder();
        writeSong (library.folder.getChildFile ("menuet.luam"), 1);
        mv::LibraryPiece piece;
        piece.title = "Menuet";
        piece.path = "menuet.luam";
        piece.license = "CC0";
        library.pieces.push_back (piece);
        writeSong (learnerFile, 3);
    }
    // The hooks are shared by all screens and outlast a test. TearDown runs before the members are
    // destroyed, so they are emptied while the screen still lives.
    void TearDown() override { mv::LibraryBrowser::editorHooks() = {}; }

    // Box identifiers start at 1 and song indices at 0; with nothing selected the identifier is 0
    // and this gives -1.
    int current() { return screen.songBox.getSelectedId() - 1; }

    /** The editor's song with a new title and one note less, given back as saved or not. */
    void giveBack (bool saved, const juce::String& title)
    {
        ASSERT_NE (screen.editor, nullptr);
        // A copy, because the editor and its document are gone once finishEditing returns.
        auto song = screen.editor->document.song;
        song.title = title;
        // pop_back on an empty vector is undefined, and one test does give back a song without
        // notes.
        if (!song.notes.empty())
            song.notes.pop_back();
        MainComponent::finishEditing (&screen, song, saved);
        EXPECT_EQ (screen.editor, nullptr);
    }

    // Declared first because learnerFile asks for the user's scores folder while it is being
    // initialised, and the screen is built after both.
    apptest::ScratchHome home;
    juce::File learnerFile = mv::userScoresFolder().getChildFile ("mien.luam");
    MainComponent screen{ snapshotForm() };
};

TEST_F (Editing, ALearnersFileIsReplacedInPlaceAndALibraryPieceBecomesANewEntry)
{
    screen.loadChosenFile (learnerFile);
    const int mine = current();
    ASSERT_GE (mine, screen.fixedSongCount);
    // Set on the loaded entry and not in the file, to see that replacing the song keeps it.
    screen.songs[(size_t) mine].instructions = "Lentement";
    const auto id = screen.songs[(size_t) mine].id;
    const auto count = screen.songs.size();

    screen.openEditor (false);
    ASSERT_NE (screen.editor, nullptr);
    EXPECT_EQ (screen.editedIndex, mine);
    EXPECT_EQ (screen.editor->currentFile(), learnerFile);
    // Over the screen down to the keyboard panel, which stays free for entering notes.
    ASSERT_GT (screen.keyboardPanel.getY(), 0);
    EXPECT_EQ (screen.editor->getBounds(), screen.getLocalBounds().withBottom (screen.keyboardPanel.getY()));
    // Nothing lies over the keys (a hidden screen finds no component at any point).
    screen.setVisible (true);
    // The keys' centre is in the panel's coordinates; adding the panel's position turns it into
    // the screen's.
    EXPECT_EQ (screen.getComponentAt (screen.keyboardPanel.keys.getBounds().getCentre()
                                      + screen.keyboardPanel.getPosition()),
               &screen.keyboardPanel.keys);
    // Opening again while the editor is open must leave it as the last child, which JUCE draws in
    // front.
    screen.openEditor (false);
    EXPECT_EQ (screen.getIndexOfChildComponent (screen.editor.get()), screen.getNumChildComponents() - 1);

    giveBack (true, "Mien, revu");
    // Same count, index and id: the entry was replaced, so the learner's file is still found under
    // that index.
    EXPECT_EQ (screen.songs.size(), count);
    EXPECT_EQ (current(), mine);
    EXPECT_EQ (screen.songBox.getText(), "Mien, revu");
    EXPECT_EQ (screen.songs[(size_t) mine].id, id);
    EXPECT_EQ (screen.songs[(size_t) mine].instructions, "Lentement");
    EXPECT_EQ (screen.learnerFiles[mine], learnerFile);

    ASSERT_TRUE (screen.openLibraryPiece (0, false));
    const int piece = current();
    screen.openEditor (false);
    ASSERT_NE (screen.editor, nullptr);
    EXPECT_EQ (screen.editedIndex, piece);
    const auto pieceTitle = screen.songs[(size_t) piece].title;
    giveBack (true, "Menuet, ma version");
    // Opening the piece added one entry and saving the edit another. If count were 10 there would
    // now be 12 songs, the new one last at index 11.
    EXPECT_EQ (screen.songs.size(), count + 2);
    EXPECT_EQ (current(), (int) count + 1);
    EXPECT_EQ (screen.songBox.getText(), "Menuet, ma version");
    EXPECT_EQ (screen.songs[(size_t) piece].title, pieceTitle) << "the library's piece stays as it was";

    // Unsaved, or without notes: nothing comes back, the editor still closes.
    screen.openEditor (true);
    giveBack (false, "Rien");
    screen.openEditor (true);
    EXPECT_EQ (screen.editedIndex, -1);
    // Given back as saved, so only the lack of notes can be the reason for dropping it.
    screen.editor->document.song.notes.clear();
    giveBack (true, "Vide");
    EXPECT_EQ (screen.songs.size(), count + 2);

    // A built-in song may not be edited.
    screen.selectSong (0);
    screen.openEditor (false);
    EXPECT_EQ (screen.editor, nullptr);
}

TEST_F (Editing, PlayedNotesGoToTheEditorAndItsNotesSoundThroughTheScreen)
{
    screen.setPcKeyboardLayout (mv::pckeys::Layout::oneRow);
    // The timer is called by hand because no message loop runs here; the captions are brought up
    // to date in it.
    screen.timerCallback();
    EXPECT_TRUE (screen.captionsShown);
    EXPECT_TRUE (screen.pcKeyboard->acceptKeys());

    screen.openEditor (true);
    ASSERT_NE (screen.editor, nullptr);
    // Played notes are written into the score only in input mode, so the count below depends on
    // it.
    ASSERT_TRUE (screen.editor->document.inputMode);
    screen.timerCallback();
    EXPECT_FALSE (screen.captionsShown) << "no captions over the editor";
    EXPECT_FALSE (screen.pcKeyboard->acceptKeys()) << "the computer keyboard does not play under it";

    const auto before = screen.editor->document.song.notes.size();
    screen.keyboardState.noteOn (1, 64, 0.8f);
    screen.keyboardState.noteOff (1, 64, 0.0f);
    EXPECT_EQ (screen.editor->document.song.notes.size(), before + 1);
    EXPECT_EQ (screen.editor->document.song.notes.back().pitch, 64);

    // The other direction, from the editor to the screen. The key is checked without a timer call,
    // so the note must arrive within playNote itself.
    screen.editor->playNote (67, true);
    EXPECT_TRUE (screen.keyboardPanel.keys.soundedKeys[67]) << "the preview takes the program's own road";
    screen.editor->playNote (67, false);
    EXPECT_FALSE (screen.keyboardPanel.keys.soundedKeys[67]);

    // Closing the editor does not touch the chosen layout, so the next timer call can bring the
    // captions back.
    giveBack (false, {});
    screen.timerCallback();
    EXPECT_TRUE (screen.captionsShown);
}

TEST_F (Editing, TheBrowsersHooksOpenTheEditorWhileTheScreenLives)
{
    auto& hooks = mv::LibraryBrowser::editorHooks();
    ASSERT_TRUE (hooks.editPiece && hooks.newScore && hooks.openRecognised);

    // The library holds one piece, at index 0; an index past the end must be ignored.
    hooks.editPiece (7);
    EXPECT_EQ (screen.editor, nullptr) << "no such piece";
    hooks.editPiece (0);
    ASSERT_NE (screen.editor, nullptr);
    EXPECT_EQ (screen.songBox.getText(), screen.songs[(size_t) screen.editedIndex].title);
    // Not saved, so the empty title goes nowhere; the call just closes the editor before the next
    // hook is tried.
    giveBack (false, {});

    hooks.newScore();
    ASSERT_NE (screen.editor, nullptr);
    EXPECT_EQ (screen.editedIndex, -1);
    giveBack (false, {});

    // A recognised score: a new score with the file imported under the image's name.
    const auto score = home.root.getChildFile ("lu.luam");
    writeSong (score, 2);
    hooks.openRecognised (score, "photo.jpg");
    ASSERT_NE (screen.editor, nullptr);
    EXPECT_EQ (screen.editedIndex, -1);
    // The count matches the built-in song written to the file, which shows that the notes were
    // really imported.
    EXPECT_EQ (screen.editor->document.song.notes.size(), mv::builtInSongs()[2].notes.size());
    giveBack (false, {});

    {
        // The second screen is destroyed at the closing brace, before the hook is called again.
        // There is no expectation after that call: returning normally is the test.
        MainComponent other (snapshotForm());
    }
    hooks.newScore(); // the hooks of a screen that has gone do nothing
}

TEST_F (Editing, OnScreenTheBackButtonClosesTheEditorThroughItsMenu)
{
    juce::String error;
    ASSERT_FALSE (apptest::privateDisplay (error).isEmpty()) << error;
    MainComponent::Options options;
    options.interactive = true;
    options.hubWithoutDevices = true;
    options.withoutAudioDevice = true;
    options.pcKeyboardDisplay = ":97";
    mv::MainWindow window (options);
    auto* main = window.mainComponent();
    // The window has a main component of its own, apart from the fixture's screen, so the file is
    // loaded again here.
    main->loadChosenFile (learnerFile);
    main->openEditor (false);
    ASSERT_NE (main->editor, nullptr);
    pump();
    ASSERT_TRUE (main->editor->isShowing());

    EXPECT_TRUE (main->closeTopmostPanel());
    EXPECT_TRUE (main->sidePanelOpen) << "the editor closed, not the side panel";
    // closeTopmostPanel returns before the editor has gone; the rest happens through messages. The
    // wait ends as soon as the editor closes, or after about half a second (50 times 10 ms).
    for (int i = 0; i < 50 && main->editor != nullptr; ++i)
        pump (10);
    EXPECT_EQ (main->editor, nullptr);
    // No menu may stay modal for the following tests; the last pump lets the cancellation be
    // delivered while the window still exists.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pump();
}
} // namespace
