// The learner's folder in a scratch home: scanning it into pieces, taking the pieces over from
// a copy, and removing pieces into a freedesktop trash.

#include "app/ScratchHome.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/Library.h"
#include "library/RecycleBin.h"
#include "library/SongFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mv;

namespace
{
/** A scratch home whose learner's folder the test fills; the working folder moves into the
    scratch too, so that a file resolved against it would be seen. */
struct LearnerHome
{
    // The folder is asked for in the body, after the members are set up, so the scratch home is
    // already in place when userScoresFolder runs. The first check stops short of trusting that:
    // the tests create and trash files, which must stay below the scratch home.
    LearnerHome()
    {
        folder = userScoresFolder();
        EXPECT_TRUE (folder.isAChildOf (scratch.home())) << folder.getFullPathName();
        EXPECT_TRUE (folder.createDirectory());
        workingFolder.createDirectory();
        workingFolder.setAsCurrentWorkingDirectory();
    }

    // The body runs before the members are destroyed, so the process leaves the scratch working
    // folder while `scratch` still exists.
    ~LearnerHome() { previousWorkingFolder.setAsCurrentWorkingDirectory(); }

    /** Writes a file below the learner's folder, one path component at a time. */
    juce::File add (const juce::String& relativePath, const juce::String& text = "x") const
    {
        // Each component goes through fileNamedIn because JUCE's getChildFile takes a name that
        // starts with "~" for an absolute path. So "~/menuet.mid" becomes a real folder named "~"
        // holding menuet.mid, not a file in the home.
        auto file = folder;
        for (const auto& part : juce::StringArray::fromTokens (relativePath, "/", ""))
            file = fileNamedIn (file, part);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        // A file that is already there is overwritten, so a test can call this again with the same
        // path to change the contents.
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // The paths keep the order of library.pieces, so comparing the joined string checks the
    // sorting as well as the contents.
    juce::StringArray ownPaths (const Library& library) const
    {
        juce::StringArray paths;
        for (const auto& piece : library.pieces)
            if (piece.ownFile)
                paths.add (piece.path);
        return paths;
    }

    // The freedesktop trash has two sides: the removed item lies in "files", and "info" holds a
    // record of the same name with ".trashinfo" added.
    juce::File trashFiles() const { return homeTrashFolder().getChildFile ("files"); }
    juce::File trashInfo() const { return homeTrashFolder().getChildFile ("info"); }

    // Members are initialised in this order: workingFolder is built from scratch.root, so scratch
    // must stay above it, and previousWorkingFolder is read before the constructor's body changes
    // the working folder.
    apptest::ScratchHome scratch;
    juce::File previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    juce::File workingFolder = scratch.root.getChildFile ("cwd");
    juce::File folder;
};

// ownFile keeps its default value here. The tests count on that to have ownPaths skip the piece
// and removal refuse it.
LibraryPiece cataloguePiece (const char* title)
{
    LibraryPiece piece;
    piece.title = title;
    piece.path = juce::String (title) + ".luam";
    return piece;
}

//==============================================================================
TEST (UserScores, RescanListsSongFilesAsPieces)
{
    LearnerHome home;
    home.add ("Bach/Suites/Gigue.mid");
    home.add ("Mon_morceau.mid");
    home.add (utf8 ("Étude 10.mid"));
    home.add (utf8 ("Étude 2.MID"));
    // This one has a song's extension and is still absent from the list expected below.
    // Underscores turn into spaces in titles, as "Mon morceau" shows, so its name would leave
    // nothing to read.
    home.add ("_.mid");
    home.add ("notes.txt");
    home.add ("Mon_morceau.impro.json");
    home.add ("~menuet.mid");
    home.add ("~/menuet.mid");

    // A link back up the tree: the scan follows it once and ends.
    ASSERT_TRUE (home.folder.createSymbolicLink (home.folder.getChildFile ("Bach/loop"), false));

    Library library;
    // A catalogue piece goes in first, to show that the rescans below neither drop it nor move it
    // from the front.
    library.pieces.push_back (cataloguePiece ("Catalogue"));
    library.rescanUserScores (home.folder);

    EXPECT_EQ (library.userFolder, home.folder);
    ASSERT_NE (library.findSource ("mes-partitions"), nullptr);
    EXPECT_EQ (library.findSource ("mes-partitions")->name, i18n::translate ("Mes partitions"));

    ASSERT_EQ (library.pieces.front().title, "Catalogue");
    // The text file and the companion .impro.json are not pieces, while the upper-case .MID is
    // one. "Étude 2" precedes "Étude 10" since 2 is less than 10, and nothing is listed a second
    // time through Bach/loop.
    EXPECT_EQ (
        home.ownPaths (library).joinIntoString ("|"),
        utf8 ("~/menuet.mid|~menuet.mid|Bach/Suites/Gigue.mid|Mon_morceau.mid|Étude 2.MID|Étude 10.mid"))
        << "ordered by path, digits as numbers";

    // The returned reference points into library.pieces, so it must not be used after a rescan,
    // which rebuilds the learner's part of that list.
    auto pieceAt = [&] (const char* path) -> const LibraryPiece&
    {
        // Static, so that the reference returned for a missing path stays valid; ADD_FAILURE marks
        // the test as failed but lets it go on.
        static const LibraryPiece none;
        for (const auto& piece : library.pieces)
            if (piece.path == path)
                return piece;
        ADD_FAILURE() << path;
        return none;
    };

    const auto& gigue = pieceAt ("Bach/Suites/Gigue.mid");
    EXPECT_EQ (gigue.title, "Gigue");
    // The composer comes from the folder that directly holds the file, so "Suites" wins over
    // "Bach". A file at the top of the learner's folder, such as Mon_morceau.mid below, gets none.
    EXPECT_EQ (gigue.composer, "Suites");
    EXPECT_EQ (gigue.source, "mes-partitions");
    EXPECT_EQ (gigue.license, i18n::translate ("fichier personnel"));
    EXPECT_EQ (gigue.attribution,
               i18n::translateWithArgs ("Mes partitions : %1", { "Bach/Suites/Gigue.mid" }));
    EXPECT_FALSE (gigue.searchText.isEmpty()) << "reindexed";

    const auto& mine = pieceAt ("Mon_morceau.mid");
    EXPECT_EQ (mine.title, "Mon morceau");
    EXPECT_TRUE (mine.composer.isEmpty());

    // "~menuet.mid" opens from the learner's folder, not from the working folder.
    home.add ("~menuet.mid", "<not a song/>");
    // The path is joined as text because getChildFile would not take "~menuet.mid" for a child of
    // the working folder.
    juce::File (home.workingFolder.getFullPathName() + "/~menuet.mid").replaceWithText ("decoy");
    EXPECT_EQ (library.fileOf (pieceAt ("~menuet.mid")).getParentDirectory(), home.folder);
    // Two steps up, since the file lies in a folder that is really named "~".
    EXPECT_EQ (library.fileOf (pieceAt ("~/menuet.mid")).getParentDirectory().getParentDirectory(),
               home.folder);

    // A rescan replaces the learner's pieces whole; a folder that is gone gives none.
    // From "Bach", the link leads up and back down once.
    library.rescanUserScores (home.folder.getChildFile ("Bach"));
    // Seen from Bach, the link reaches the parent's files, but Bach itself is not entered again:
    // the gigue appears as Suites/Gigue.mid and not also as loop/Bach/Suites/Gigue.mid. "loop"
    // sorts before "Suites", so case does not decide the order.
    EXPECT_EQ (
        home.ownPaths (library).joinIntoString ("|"),
        utf8 ("loop/~/menuet.mid|loop/~menuet.mid|loop/Mon_morceau.mid|loop/Étude 2.MID|loop/Étude 10.mid|"
              "Suites/Gigue.mid"));
    library.rescanUserScores (home.folder.getChildFile ("absent"));
    EXPECT_TRUE (home.ownPaths (library).isEmpty());
    EXPECT_EQ (library.pieces.size(), 1u);
    ASSERT_EQ (library.sources.size(), 1u) << "the learner's source is added once";
}

TEST (UserScores, TakeOverFromACopy)
{
    LearnerHome home;
    home.add ("Un.mid");

    Library main;
    main.folder = juce::File ("/catalogue");
    main.pieces.push_back (cataloguePiece ("A"));
    main.rescanUserScores (home.folder);

    // Same catalogue: the copy is taken whole.
    auto copy = main;
    // Added after the copy was made, so only the copy's rescan finds it, and main can learn of it
    // only through takeUserPieces.
    home.add ("Deux.mid");
    copy.rescanUserScores (home.folder);
    main.takeUserPieces (copy);
    EXPECT_EQ (home.ownPaths (main).joinIntoString ("|"), "Deux.mid|Un.mid");

    // The catalogue was reloaded meanwhile: only the learner's pieces come over.
    auto older = main;
    home.add ("Trois.mid");
    older.rescanUserScores (home.folder);
    // Now main holds B, A, Deux and Un, and the copy holds A, Deux, Trois and Un. Both have four
    // pieces, so their number does not tell the catalogues apart. Taking the copy whole would lose
    // B; the merge must give two catalogue pieces and three of the learner's, five in all.
    main.pieces.insert (main.pieces.begin(), cataloguePiece ("B"));
    main.takeUserPieces (older);
    ASSERT_EQ (main.pieces.size(), 5u);
    EXPECT_EQ (main.pieces[0].title, "B");
    EXPECT_EQ (main.pieces[1].title, "A");
    EXPECT_EQ (home.ownPaths (main).joinIntoString ("|"), "Deux.mid|Trois.mid|Un.mid");
    EXPECT_EQ (main.userFolder, home.folder);
    // Index 4 is Un.mid, the last of the learner's pieces, which must have a composer rank after
    // the merge too.
    EXPECT_EQ (main.pieces[4].composerOrder >= 0, true);
}

//==============================================================================
TEST (UserScores, RemovalSendsScoreAndCompanionToTheTrash)
{
    LearnerHome home;
    home.add ("Bach/Menuet.mid", "score");
    home.add ("Bach/Menuet.impro.json", "frame");
    // A neighbour whose name starts the same way: removing "Menuet" must take the companion with
    // the same base name and leave this file alone.
    home.add ("Bach/Menuet 2.mid", "other");
    // With no trash at the start, the removal has to create its folders, and the first names used
    // there are sure to be free.
    ASSERT_FALSE (homeTrashFolder().exists());

    Library library;
    library.rescanUserScores (home.folder);

    juce::String error;
    ASSERT_TRUE (library.removeUserPiece ("Bach/Menuet.mid", error)) << error;

    EXPECT_FALSE (home.folder.getChildFile ("Bach/Menuet.mid").exists());
    EXPECT_FALSE (home.folder.getChildFile ("Bach/Menuet.impro.json").exists());
    // The trash is flat, so "Bach/" is gone from the name; only the Path line of the record tells
    // where the file came from.
    EXPECT_EQ (home.trashFiles().getChildFile ("Menuet.mid").loadFileAsString(), "score");
    EXPECT_EQ (home.trashFiles().getChildFile ("Menuet.impro.json").loadFileAsString(), "frame");

    const auto info = home.trashInfo().getChildFile ("Menuet.mid.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + trashInfoPath (home.folder.getFullPathName())
                                  + "/Bach/Menuet.mid\n"))
        << info;
    // Only the start of the year is compared, because the rest depends on the clock.
    EXPECT_TRUE (info.contains ("\nDeletionDate=20")) << info;
    EXPECT_TRUE (home.trashInfo().getChildFile ("Menuet.impro.json.trashinfo").existsAsFile());
    EXPECT_EQ (home.ownPaths (library).joinIntoString ("|"), "Bach/Menuet 2.mid") << "rescanned";

    // The same name again gets a free one, and a path with a space is escaped.
    home.add ("Menuet.mid", "again");
    library.rescanUserScores (home.folder);
    // The list is now "Bach/Menuet 2.mid" at 0 and "Menuet.mid" at 1. Menuet.mid is taken in the
    // trash since the first removal, so the number goes before the extension and gives
    // Menuet.2.mid.
    ASSERT_TRUE (library.removeUserPieceAt (1, error)) << error;
    EXPECT_EQ (home.trashFiles().getChildFile ("Menuet.2.mid").loadFileAsString(), "again");
    EXPECT_TRUE (home.trashInfo().getChildFile ("Menuet.2.mid.trashinfo").existsAsFile());
    // The removal before this one rescanned the folder, which leaves "Bach/Menuet 2.mid" alone at
    // index 0.
    ASSERT_TRUE (library.removeUserPieceAt (0, error)) << error;
    EXPECT_TRUE (home.trashInfo()
                     .getChildFile ("Menuet 2.mid.trashinfo")
                     .loadFileAsString()
                     .contains ("/Menuet%202.mid\n"));
}

TEST (UserScores, RemovalOfAFileAlreadyGoneStillTrashesItsCompanion)
{
    LearnerHome home;
    home.add ("Gone.mid");
    home.add ("Gone.impro.json", "frame");

    Library library;
    library.rescanUserScores (home.folder);
    // Deleted behind the library's back: the piece is still listed, so the removal gets as far as
    // the missing score, must count that as success and go on to the companion.
    home.folder.getChildFile ("Gone.mid").deleteFile();

    juce::String error;
    ASSERT_TRUE (library.removeUserPiece ("Gone.mid", error)) << error;
    EXPECT_EQ (home.trashFiles().getChildFile ("Gone.impro.json").loadFileAsString(), "frame");
    EXPECT_TRUE (home.ownPaths (library).isEmpty());
}

TEST (UserScores, RemovalRefusals)
{
    LearnerHome home;
    home.add ("Mine.mid");
    home.add ("Mine.impro.json");

    Library library;
    library.pieces.push_back (cataloguePiece ("Catalogue"));
    library.rescanUserScores (home.folder);

    const auto refusal =
        i18n::translate ("Seules les partitions ajoutées par le joueur peuvent être retirées.");
    // The empty path matches no piece, the second belongs to the catalogue, and the third differs
    // from Mine.mid by its case alone, so paths are compared exactly.
    for (const auto& path : { juce::String(), juce::String ("Catalogue.luam"), juce::String ("mine.mid") })
    {
        // A fresh string in each pass, so that a message left from the pass before cannot satisfy
        // the check.
        juce::String error;
        EXPECT_FALSE (library.removeUserPiece (path, error)) << path;
        EXPECT_EQ (error, refusal);
    }
    // The list is Catalogue at 0 and Mine at 1. The indexes tried are one before the start, the
    // catalogue's piece and one past the end.
    for (int index : { -1, 0, 2 })
    {
        juce::String error;
        EXPECT_FALSE (library.removeUserPieceAt (index, error)) << index;
        EXPECT_EQ (error, refusal);
    }

    // A trash that cannot be made: the score stays and nothing is rescanned.
    homeTrashFolder().getParentDirectory().createDirectory();
    // A plain file standing at the trash's path keeps a folder from being made there.
    ASSERT_TRUE (homeTrashFolder().replaceWithText ("not a folder"));
    // The doubled entry is a marker: it brings the list to three, and a rescan would rebuild it
    // from the disk and bring it back to two.
    library.pieces.push_back (library.pieces.back());
    juce::String error;
    EXPECT_FALSE (library.removeUserPiece ("Mine.mid", error));
    EXPECT_EQ (error, i18n::translateWithArgs ("Impossible de mettre à la corbeille : %1",
                                               { home.folder.getChildFile ("Mine.mid").getFullPathName() }));
    EXPECT_TRUE (home.folder.getChildFile ("Mine.mid").existsAsFile());
    // The companion must not go to the trash alone when its score could not.
    EXPECT_TRUE (home.folder.getChildFile ("Mine.impro.json").existsAsFile());
    EXPECT_EQ (library.pieces.size(), 3u) << "not rescanned";
}

TEST (UserScores, NothingOutsideTheFolderMoves)
{
    LearnerHome home;
    // Names the framework's child-file rule would read as the working folder or the home.
    home.add ("~menuet.mid", "inside");
    home.add ("~menuet.impro.json", "inside frame");
    home.add ("~/menuet.mid", "inside too");

    // These files stand where a misread name would lead: "~menuet" to the working folder,
    // "~/menuet.mid" to the home. The last is the target of the link made below.
    const juce::File decoys[] = { juce::File (home.workingFolder.getFullPathName() + "/~menuet.mid"),
                                  juce::File (home.workingFolder.getFullPathName() + "/~menuet.impro.json"),
                                  home.scratch.home().getChildFile ("menuet.mid"),
                                  home.scratch.home().getChildFile ("outside.mid") };
    for (const auto& decoy : decoys)
        ASSERT_TRUE (decoy.replaceWithText ("outside"));

    // A link to a file outside: removing the piece moves the link, never its target.
    ASSERT_TRUE (decoys[3].createSymbolicLink (home.folder.getChildFile ("linked.mid"), false));

    Library library;
    library.rescanUserScores (home.folder);
    ASSERT_EQ (home.ownPaths (library).joinIntoString ("|"), "~/menuet.mid|~menuet.mid|linked.mid");

    // A stored path that leads out of the folder is refused.
    library.pieces.push_back (library.pieces.back());
    // The entry is a copy of a listed piece, so it still counts as the learner's own. Only its
    // path can be the reason for the refusal.
    library.pieces.back().path = "../outside.mid";
    juce::String error;
    EXPECT_FALSE (library.removeUserPiece ("../outside.mid", error));

    // The first successful removal rescans the folder, which also drops the forged entry, as the
    // empty list below confirms.
    for (const auto* path : { "~menuet.mid", "~/menuet.mid", "linked.mid" })
        EXPECT_TRUE (library.removeUserPiece (path, error)) << path << ": " << error;

    EXPECT_TRUE (home.ownPaths (library).isEmpty());
    for (const auto& decoy : decoys)
        EXPECT_EQ (decoy.loadFileAsString(), "outside") << decoy.getFullPathName();
    EXPECT_EQ (fileNamedIn (home.trashFiles(), "~menuet.impro.json").loadFileAsString(), "inside frame");
    // It must still be a link in the trash; a copy of the target's contents would show that the
    // link had been followed.
    EXPECT_TRUE (home.trashFiles().getChildFile ("linked.mid").isSymbolicLink());
}
} // namespace
