/*
 * Checks how songs that come from files and from the library enter the main screen's song list,
 * and what the screen then lets the learner do with them. A song is appended to the list and found
 * through its index, which the song box shows as an id one higher; side maps tie that index to a
 * library piece or to a file of the learner's own. The headings, the edit button and the refusal
 * of duplicates all follow from where the song came from. Most tests fill the library by hand and
 * record warning boxes, while the last two go through the snapshot command and the shipped
 * library.
 */
#include "ScratchHome.h"
#include "app/MorivaneApp.h"
#include "app/mainscreen/MainComponent.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/Library.h"
#include "song/BuiltInSongs.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

namespace
{
using mv::MainComponent;

// ASSERT_TRUE returns from this helper only, so after a failed write the calling test is marked as
// failed but goes on. The parent folder is created first because the tests write into folders that
// do not exist yet.
void writeSong (const juce::File& file, int builtIn = 0)
{
    file.getParentDirectory().createDirectory();
    juce::String error;
    ASSERT_TRUE (mv::saveLuamFile (mv::builtInSongs()[(size_t) builtIn], file, error)) << error;
}

// Keeps the headings in menu order and keeps repeated ones, so callers can check both the place of
// a heading and that it stands there once.
juce::StringArray headingsOf (juce::ComboBox& box)
{
    juce::StringArray headings;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);
    return headings;
}

/** A non-interactive screen whose warning boxes are recorded, over a small library:
    0 "menuet.luam" licensed CC0, 1 "gavotte.luam" CC BY 4.0, 2 a piece whose file is missing,
    3 "mine.luam" in the learner's folder. */
struct Fixture
{
    // The members are already built when this body runs: the screen exists first, and its library
    // is then filled directly, without a loader or an index file.
    Fixture()
    {
        screen.setSize (1280, 800);
        screen.warningBox = [this] (const juce::String& title, const juce::String& message)
        { warnings.add (title + " | " + message); };

        auto& library = screen.library;
        library.folder = home.root.getChildFile ("Bibliotheque");
        library.userFolder = mv::userScoresFolder();
        // Each file gets a different built-in song and song 0 is left out, so a piece cannot be
        // mistaken for another or for the song selected at the start. No file is written for
        // "perdu.luam", whose opening has to fail.
        writeSong (library.folder.getChildFile ("menuet.luam"), 1);
        writeSong (library.folder.getChildFile ("gavotte.luam"), 2);
        writeSong (library.userFolder.getChildFile ("mine.luam"), 3);
        // The spaces around CC0 are deliberate: the edit rule has to recognise the licence in
        // spite of them.
        library.pieces.push_back (piece ("Menuet", "menuet.luam", " CC0 ", false));
        library.pieces.back().instructions = "Main droite seule";
        library.pieces.back().level = 3;
        library.pieces.back().hands = "right";
        library.pieces.push_back (piece ("Gavotte", "gavotte.luam", "CC BY 4.0", false));
        library.pieces.push_back (piece ("Perdu", "perdu.luam", "CC0", false));
        library.pieces.push_back (piece ("Mien", "mine.luam", "", true));
    }

    // own decides which folder the path is relative to: the learner's when true, the library's
    // when false.
    static mv::LibraryPiece piece (const char* title, const char* path, const char* licence, bool own)
    {
        mv::LibraryPiece p;
        p.title = title;
        p.path = path;
        p.license = licence;
        p.ownFile = own;
        return p;
    }

    // Turns the selected id back into an index in songs. With nothing selected the id is 0 and the
    // result -1.
    int current() { return screen.songBox.getSelectedId() - 1; }

    // Declared before the screen, so the scratch home is in place when the screen is built and is
    // removed after the screen has gone.
    apptest::ScratchHome home;
    MainComponent screen{ false };
    juce::StringArray warnings;
};

TEST (MainScreenSongFiles, LibraryPiecesJoinTheListOnce)
{
    Fixture f;
    auto& screen = f.screen;
    // The songs present before anything is opened take indices 0 to fixed - 1, so the first opened
    // song gets index fixed and id fixed + 1.
    const int fixed = (int) screen.songs.size();

    EXPECT_FALSE (screen.openLibraryPiece (-1, true));
    // The fixture has four pieces, 0 to 3, so 4 is the first index past the end.
    EXPECT_FALSE (screen.openLibraryPiece (4, true));

    ASSERT_TRUE (screen.openLibraryPiece (0, true));
    ASSERT_EQ ((int) screen.songs.size(), fixed + 1);
    EXPECT_EQ (f.current(), fixed);
    const auto& menuet = screen.songs.back();
    EXPECT_EQ (menuet.id, "library:menuet.luam");
    // Title, instructions and level come from the library's entry and replace those in the file,
    // which holds a built-in song with a title of its own.
    EXPECT_EQ (menuet.title, "Menuet");
    EXPECT_EQ (menuet.instructions, "Main droite seule");
    EXPECT_EQ (menuet.level, 3.0);
    EXPECT_EQ (screen.lesson.song.id, "library:menuet.luam");
    // pieceSongs leads from a piece's index to its song's index; it is how a second opening can
    // find the first copy.
    EXPECT_EQ (screen.pieceSongs.at (0), fixed);

    // Opened again from elsewhere: the first copy is selected, nothing is added.
    screen.selectSong (0);
    ASSERT_TRUE (screen.openLibraryPiece (0, true));
    EXPECT_EQ ((int) screen.songs.size(), fixed + 1);
    EXPECT_EQ (f.current(), fixed);

    ASSERT_TRUE (screen.openLibraryPiece (3, true));
    EXPECT_EQ (screen.songs.back().id, "user:mine.luam");
    EXPECT_EQ (screen.learnerFiles.at (fixed + 1), mv::userScoresFolder().getChildFile ("mine.luam"));
    const auto headings = headingsOf (screen.songBox);
    // indexOf gives the first match, so its being the last position also proves that there is no
    // second heading of that name.
    EXPECT_EQ (headings.indexOf (mv::utf8 ("Bibliothèque")), headings.size() - 1) << "one heading, last";

    // A piece that cannot be read: a box only when the learner asked, and the list unchanged.
    EXPECT_FALSE (screen.openLibraryPiece (2, false));
    EXPECT_TRUE (f.warnings.isEmpty());
    // The second argument says whether the learner asked: the same failure is silent with false
    // and raises one box with true.
    EXPECT_FALSE (screen.openLibraryPiece (2, true));
    ASSERT_EQ (f.warnings.size(), 1);
    EXPECT_EQ (f.warnings[0], mv::utf8 ("Bibliothèque | Fichier manquant dans la bibliothèque : perdu.luam"));
    EXPECT_EQ ((int) screen.songs.size(), fixed + 2);
    EXPECT_EQ (f.current(), fixed + 1);
}

// Each song stands under the heading of where it came from, whatever was opened in between.
TEST (MainScreenSongFiles, EverySongUnderItsOwnHeading)
{
    Fixture f;
    auto& screen = f.screen;
    const int fixed = (int) screen.songs.size();
    const auto file = f.home.root.getChildFile ("choisi.luam");
    writeSong (file, 4);

    // Opened in the order library, file, library, so that a heading added at each change of source
    // would stand in the menu twice.
    ASSERT_TRUE (screen.openLibraryPiece (0, true));
    screen.loadChosenFile (file);
    ASSERT_TRUE (screen.openLibraryPiece (1, true));
    ASSERT_EQ ((int) screen.songs.size(), fixed + 3);

    juce::StringArray opened; // what follows the fixed part, headings in brackets
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (*screen.songBox.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        // Headings do not raise the count. If fixed were 8, the eighth song would still be skipped
        // while items becomes 8; the heading after it is then collected, and the next song makes
        // 9.
        if (!item.isSectionHeader && ++items <= fixed)
            continue;
        if (items >= fixed)
            opened.add (item.isSectionHeader ? "[" + item.text + "]"
                                             : item.text + " " + juce::String (item.itemID));
    }
    // The menu is grouped by source while the ids keep the order of opening. The file comes first
    // with fixed + 2 although Menuet was opened before it with fixed + 1.
    EXPECT_EQ (opened.joinIntoString (" / "),
               mv::utf8 ("[Fichiers ouverts] / ") + screen.songs[(size_t) fixed + 1].title + " "
                   + juce::String (fixed + 2) + mv::utf8 (" / [Bibliothèque] / Menuet ")
                   + juce::String (fixed + 1) + " / Gavotte " + juce::String (fixed + 3));
    EXPECT_EQ (f.current(), fixed + 2);
    EXPECT_EQ (screen.songBox.getText(), "Gavotte");
    // The place in the menu no longer matches the index, so the choice must go by id: fixed + 2
    // has to load songs[fixed + 1].
    screen.songBox.setSelectedId (fixed + 2, juce::sendNotificationSync);
    EXPECT_EQ (screen.lesson.song.title, screen.songs[(size_t) fixed + 1].title) << "ids still name songs";
}

TEST (MainScreenSongFiles, EditButtonFollowsTheEditRule)
{
    Fixture f;
    auto& screen = f.screen;
    EXPECT_FALSE (screen.editButton.isVisible()); // a built-in song
    // Both -1 and the size of the list name no song, and the rule answers true for them without
    // reading the list.
    EXPECT_TRUE (screen.mayEditSong (-1));
    EXPECT_TRUE (screen.mayEditSong ((int) screen.songs.size()));

    ASSERT_TRUE (screen.openLibraryPiece (0, true));
    EXPECT_TRUE (screen.editButton.isVisible()); // CC0
    EXPECT_GT (screen.editButton.getWidth(), 0) << "the layout gives the button room";
    // The button must end before the language button begins, or the two would overlap once it is
    // shown.
    EXPECT_LE (screen.editButton.getRight(), screen.languageButton.getX());

    ASSERT_TRUE (screen.openLibraryPiece (3, true));
    EXPECT_TRUE (screen.editButton.isVisible()); // "user:"

    ASSERT_TRUE (screen.openLibraryPiece (1, true));
    EXPECT_FALSE (screen.editButton.isVisible()); // CC BY 4.0

    // The licence of a learner's piece never counts, even under the same path.
    screen.library.pieces[3].path = "gavotte.luam";
    screen.library.pieces[3].license = "CC0";
    // The selected song is piece 1, under CC BY 4.0. Its path now fits piece 3 as well, but that
    // one is an ownFile, so its CC0 must not open the library's piece to editing.
    EXPECT_FALSE (screen.mayEditSong (f.current()));
}

TEST (MainScreenSongFiles, OnlyFilesOfTheLearnersFolderAreRemembered)
{
    Fixture f;
    auto& screen = f.screen;
    const auto inside = mv::userScoresFolder().getChildFile ("Bach/menuet.luam");
    const auto outside = f.home.root.getChildFile ("ailleurs/menuet.luam");
    writeSong (inside);
    writeSong (outside);

    // Refused for three different reasons: a file that exists but lies elsewhere, a file in the
    // right folder that does not exist, and the folder itself, which is not a file.
    screen.rememberSongFile (1, outside);
    screen.rememberSongFile (2, mv::userScoresFolder().getChildFile ("absent.luam"));
    screen.rememberSongFile (3, mv::userScoresFolder());
    EXPECT_TRUE (screen.learnerFiles.empty());

    screen.rememberSongFile (1, inside);
    // The same index again replaces the entry instead of adding one. The file was written by the
    // fixture; a missing one would be refused like "absent.luam".
    screen.rememberSongFile (1, mv::userScoresFolder().getChildFile ("mine.luam"));
    ASSERT_EQ (screen.learnerFiles.size(), 1u);
    EXPECT_EQ (screen.learnerFiles.at (1), mv::userScoresFolder().getChildFile ("mine.luam"));
}

TEST (MainScreenSongFiles, ChosenFileOpensWithItsExerciseTexts)
{
    Fixture f;
    auto& screen = f.screen;
    const int fixed = (int) screen.songs.size();

    const auto course = f.home.root.getChildFile ("cours");
    const auto file = course.getChildFile ("semaine1/Gamme.luam");
    writeSong (file);
    // The index lies one folder above the score and writes "gamme.luam" where the file is called
    // "Gamme.luam". It must therefore be found from a parent folder, and the names compared
    // without regard to case.
    course.getChildFile ("index.json")
        .replaceWithText (mv::utf8 (R"({"exercises": [{"file": "semaine1/gamme.luam",
            "prompt": "Joue la gamme lentement", "subtitle": "Échauffement", "levelText": "Débutant",
            "level": 1}]})"));

    screen.loadChosenFile (file);
    ASSERT_EQ ((int) screen.songs.size(), fixed + 1);
    EXPECT_EQ (f.current(), fixed);
    EXPECT_EQ (screen.lesson.song.instructions, "Joue la gamme lentement");
    EXPECT_EQ (screen.lesson.song.subtitle, mv::utf8 ("Échauffement"));
    // The index entry gives no title, so the one stored in the file stays.
    EXPECT_EQ (screen.lesson.song.title, mv::builtInSongs()[0].title);
    EXPECT_EQ (screen.lessonIntro.body, "Joue la gamme lentement");
    EXPECT_TRUE (headingsOf (screen.songBox).contains ("Fichiers ouverts"));
    EXPECT_TRUE (screen.learnerFiles.empty()) << "a file outside the learner's folder";
    EXPECT_FALSE (screen.editButton.isVisible());

    // A file of the learner's folder is remembered and may be edited.
    const auto own = mv::userScoresFolder().getChildFile ("perso.luam");
    writeSong (own, 1);
    screen.loadChosenFile (own);
    EXPECT_EQ (screen.learnerFiles.at (fixed + 1), own);
    EXPECT_TRUE (screen.editButton.isVisible());

    // A cancelled chooser gives no file; a file that cannot be read changes nothing.
    screen.loadChosenFile (juce::File());
    screen.loadChosenFile (course.getChildFile ("absent.mid"));
    // Neither the empty file nor the missing one raises a box, unlike the unreadable file below.
    EXPECT_TRUE (f.warnings.isEmpty());

    const auto broken = course.getChildFile ("casse.kar");
    // Begins with the tag of a MIDI file but has no valid header after it, so the reader is chosen
    // by the extension and then fails.
    broken.replaceWithText ("MThd mais rien d'autre");
    screen.loadChosenFile (broken);
    ASSERT_EQ (f.warnings.size(), 1);
    EXPECT_TRUE (f.warnings[0].startsWith ("Fichier MIDI | ")) << f.warnings[0];
    EXPECT_GT (f.warnings[0].fromFirstOccurrenceOf (" | ", false, false).length(), 0);
    // Two songs were added, the exercise and the learner's own file. The failed opening adds none
    // and leaves the second one selected.
    EXPECT_EQ ((int) screen.songs.size(), fixed + 2);
    EXPECT_EQ (f.current(), fixed + 1);
}

TEST (MainScreenSongFiles, SnapshotOpensAFileWithItsTexts)
{
    apptest::ScratchHome home;
    const auto folder = home.root.getChildFile ("cours");
    writeSong (folder.getChildFile ("gamme.luam"));
    folder.getChildFile ("index.json")
        .replaceWithText (R"({"exercises": [{"file": "gamme.luam", "prompt": "Du fichier d'index"}]})");
    const auto image = home.root.getChildFile ("shot.png");

    testing::internal::CaptureStderr();
    // A missing file makes the snapshot return false, print one line beginning with "--file : "
    // and leave no image behind.
    EXPECT_FALSE (mv::MorivaneApp::takeSnapshot ({ "--snapshot", image.getFullPathName(), "--file",
                                                   folder.getChildFile ("absent.luam").getFullPathName() },
                                                 image.getFullPathName()));
    const auto printed = juce::String (testing::internal::GetCapturedStderr());
    // The screen may log first (the computer keyboard finds no display here): look for the line.
    EXPECT_TRUE (printed.startsWith ("--file : ") || printed.contains ("\n--file : ")) << printed;
    EXPECT_TRUE (printed.endsWith ("\n"));
    // Holds only because the failing call comes first: the good one below writes to the same path.
    EXPECT_FALSE (image.exists());

    EXPECT_TRUE (mv::MorivaneApp::takeSnapshot ({ "--snapshot", image.getFullPathName(), "--file",
                                                  folder.getChildFile ("gamme.luam").getFullPathName(),
                                                  "--subtitle", "Sous-titre", "--level", "4" },
                                                image.getFullPathName()));
    EXPECT_TRUE (image.existsAsFile());
}
} // namespace

// A piece of the shipped library opened as a file is the library's piece: titled in the UI
// language as the library shows it, and opened once.
TEST (MainScreenSongFiles, ALibraryFileOpensAsItsPiece)
{
    apptest::ScratchHome home;
    // Set before the screen is built, so the titles it shows are the Japanese ones.
    ASSERT_TRUE (mv::i18n::setLanguage ("ja"));
    {
        MainComponent screen (false);
        screen.setSize (1280, 800);
        // No box is expected at all in this test, so one that appears is reported as a failure
        // with its text.
        screen.warningBox = [] (const juce::String& title, const juce::String& message)
        { ADD_FAILURE() << title << " | " << message; };
        const auto folder = juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque");
        // Only the location is given and the test never asks for a load: opening the file must be
        // enough for the library's index to be read.
        screen.libraryLocation = folder;
        const int fixed = (int) screen.songs.size();

        screen.loadChosenFile (folder.getChildFile ("morceaux/mozart-marche-turque.luam"));
        ASSERT_EQ ((int) screen.songs.size(), fixed + 1);
        EXPECT_EQ (screen.songs.back().id, "library:morceaux/mozart-marche-turque.luam");
        const auto shown = screen.shownSongTitle (fixed);
        EXPECT_FALSE (shown.contains ("Marche turque")) << shown;
        // Asserted before begin() is read below, as an empty map would have no first entry. The
        // key of that entry is the piece's index in the library.
        ASSERT_EQ (screen.pieceSongs.size(), 1u);
        EXPECT_EQ (shown, screen.library.pieces[(size_t) screen.pieceSongs.begin()->first].displayTitle());

        // Chosen again, from the library or as a file: the same song.
        screen.loadChosenFile (folder.getChildFile ("morceaux/mozart-marche-turque.luam"));
        EXPECT_EQ ((int) screen.songs.size(), fixed + 1);
    }
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
}
