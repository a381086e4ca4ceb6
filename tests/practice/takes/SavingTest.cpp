/*
 * Checks the whole path of saving a take: ranking its score, writing its Luam file, updating the
 * index and deleting the take that falls out. The fixture builds one piece and one recorded take,
 * and the tests save that take again and again with other scores and times. After a save they look
 * at the disk rather than at memory, through keptScores and expectKeptTakesReadBack. The failure
 * tests block one step at a time and check that the former takes and index are still there and
 * that a message is given.
 */
#include "practice/takes/Saving.h"
#include "practice/takes/Folders.h"
#include "practice/takes/Recorder.h"

#include "TestFolder.h"
#include "i18n/Utf8.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mv;

namespace
{
// Months count from 0, so this is 1 March in local time, and the first take file is named
// prise-20260301-170509.luam.
const juce::Time firstSave (2026, 2, 1, 17, 5, 9, 0, true);

struct TakeSaving : ::testing::Test
{
    taketest::ScratchFolder scratch;
    // Refers into scratch, which therefore has to be declared first.
    const juce::File& takes = scratch.folder;
    Song piece;
    Song take;

    TakeSaving()
    {
        piece.title = utf8 ("Für Elise (op. 59)");
        piece.id = "library:fur-elise";
        piece.tempo = 100;
        piece.setTimeSignature (3, 8);

        TakeRecorder recorder;
        recorder.noteOn (76, 0, 0);
        recorder.noteOff (76, 0.5);
        recorder.pedal (true, 0.5);
        recorder.noteOn (45, 0.5, 1);
        recorder.noteOff (45, 1);
        recorder.pedal (false, 1.5);
        // Played at half speed: the piece's tempo of 100 gives a take at 50, the value checked on
        // reading back. The pedal holds the second note from 0.5 to 1.5, past its release at 1.
        take = recorder.toSong (piece, 0.5, piece.beatsPerBar(), 2);
    }

    juce::File pieceFolder() const { return songTakesFolder (takes, piece); }

    int save (int score, juce::Time at, juce::String& error)
    {
        return saveTake (takes, piece, take, score, at, error);
    }

    // For saves where nothing should go wrong. The error must stay empty even when the place is
    // -1, since a score too low to be kept is not a failure.
    int save (int score, juce::Time at)
    {
        juce::String error;
        const int place = save (score, at, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return place;
    }

    // Reads the index from disk again, so it shows what a later start of the program would find.
    std::vector<int> keptScores() const
    {
        std::vector<int> scores;
        for (const auto& e : readSongTakes (takes, piece))
            scores.push_back (e.score);
        return scores;
    }

    // Folders are listed too, so that a leftover of either sort is noticed. Directory order is not
    // defined, hence the sort.
    juce::StringArray filesOnDisk() const
    {
        juce::StringArray names;
        for (const auto& f : pieceFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    /** Every kept take is a whole Luam file that reads back as the take, and nothing else
        lies in the folder but them and the index. */
    void expectKeptTakesReadBack()
    {
        const auto entries = readSongTakes (takes, piece);
        juce::StringArray expected{ "prises.json" };
        for (const auto& entry : entries)
        {
            SCOPED_TRACE (entry.file.getFileName().toStdString());
            expected.add (entry.file.getFileName());

            Song read;
            juce::String error;
            // A failed ASSERT leaves this helper only, and the calling test goes on.
            ASSERT_TRUE (readLuamFile (entry.file, read, error)) << error;
            EXPECT_EQ (read.title, piece.title);
            // The piece's 100 at the factor 0.5 used for the recording.
            EXPECT_DOUBLE_EQ (read.tempo, 50.0);
            EXPECT_EQ (read.timeSignatureNumerator(), 3);
            EXPECT_EQ (read.timeSignatureDenominator(), 8);
            ASSERT_EQ (read.notes.size(), take.notes.size());
            for (size_t i = 0; i < take.notes.size(); ++i)
            {
                EXPECT_DOUBLE_EQ (read.notes[i].start, take.notes[i].start);
                EXPECT_DOUBLE_EQ (read.notes[i].length, take.notes[i].length);
                EXPECT_EQ (read.notes[i].pitch, take.notes[i].pitch);
                EXPECT_EQ (read.notes[i].hand, take.notes[i].hand);
            }

            const auto text = entry.file.loadFileAsString();
            // The line feeds on both sides make sure that the comment is a line of its own.
            EXPECT_TRUE (text.contains ("\n-- Prise du joueur (Quenbrel Piano, methode/enregistrement)\n"));
            EXPECT_TRUE (text.contains (utf8 ("\n-- Morceau : Für Elise (op. 59)\n")));
            EXPECT_TRUE (text.contains ("\n-- Score : " + juce::String (entry.score) + " %\n"));
            EXPECT_TRUE (text.contains ("\n-- Date : " + entry.date.toISO8601 (true) + "\n"));
        }
        expected.sort (false);
        // An exact match of names: a displaced take or a temporary file left behind would fail
        // here.
        EXPECT_EQ (filesOnDisk(), expected);
    }
};

TEST_F (TakeSaving, KeepsTheThreeBestAndDeletesTheDisplacedTake)
{
    struct Case
    {
        int score, place;
        std::vector<int> kept;
    };
    // The steps build on one another. The second 80 goes after the first and pushes out the 70;
    // the next 70 then finds three better scores and gets -1. The 95 goes to the front and drops
    // one 80. The 150 is stored as 100 and drops the other.
    const Case saves[] = {
        { 90, 0, { 90 } },           { 80, 1, { 90, 80 } },      { 70, 2, { 90, 80, 70 } },
        { 80, 2, { 90, 80, 80 } },   { 70, -1, { 90, 80, 80 } }, { 95, 0, { 95, 90, 80 } },
        { 150, 0, { 100, 95, 90 } },
    };

    auto at = firstSave;
    for (const auto& s : saves)
    {
        SCOPED_TRACE (s.score);
        EXPECT_EQ (save (s.score, at), s.place);
        EXPECT_EQ (keptScores(), s.kept);
        expectKeptTakesReadBack();
        // Another second for each save, so that file names do not depend on the numbering tested
        // further down.
        at += juce::RelativeTime::seconds (1);
    }

    // The index names the piece and lists the best take first.
    const auto index = pieceFolder().getChildFile ("prises.json").loadFileAsString();
    EXPECT_TRUE (index.startsWith (
        utf8 ("{\n  \"song\": \"Für Elise (op. 59)\",\n  \"contentId\": \"library:fur-elise\",\n")));
    EXPECT_FALSE (index.containsChar ('\r'));
}

TEST_F (TakeSaving, TakesOfOneSecondGetNumberedNames)
{
    ASSERT_EQ (save (50, firstSave), 0);
    ASSERT_EQ (save (40, firstSave), 1);
    // The numbered name sorts first because "-" comes before "." in character order.
    EXPECT_EQ (filesOnDisk(), (juce::StringArray{ "prise-20260301-170509-2.luam",
                                                  "prise-20260301-170509.luam", "prises.json" }));
    expectKeptTakesReadBack();
}

// Even the best score does not save a take without notes, and the piece's folder is not created
// for it.
TEST_F (TakeSaving, EmptyTakeWritesNothing)
{
    take.notes.clear();
    EXPECT_EQ (save (100, firstSave), -1);
    EXPECT_FALSE (pieceFolder().exists());
}

TEST_F (TakeSaving, TakeWhoseFileIsGoneLeavesItsPlace)
{
    auto at = firstSave;
    for (int score : { 90, 80, 70 })
    {
        ASSERT_GE (save (score, at), 0);
        at += juce::RelativeTime::seconds (1);
    }
    // Entry 0 is the 90. Its line stays in the index, but reading skips an entry whose file is
    // missing.
    ASSERT_TRUE (readSongTakes (takes, piece)[0].file.deleteFile());

    // Against 90, 80, 70 a score of 10 would be refused. With the 90 gone only two takes count, so
    // it gets place 2.
    EXPECT_EQ (save (10, at), 2);
    EXPECT_EQ (keptScores(), (std::vector<int>{ 80, 70, 10 }));
    expectKeptTakesReadBack();
}

TEST_F (TakeSaving, FailuresKeepTheFormerTakesAndSayWhy)
{
    ASSERT_EQ (save (60, firstSave), 0);
    const auto folder = pieceFolder();
    const auto indexBefore = folder.getChildFile ("prises.json").loadFileAsString();
    const auto later = firstSave + juce::RelativeTime::seconds (1);
    // The name that a save at this later time will try to use, one second after the first.
    const auto newFile = folder.getChildFile ("prise-20260301-170510.luam");

    juce::String error;

    // The index cannot be replaced: the new take file goes again.
    const auto indexBlock = folder.getChildFile ("prises.json.tmp");
    // The folder holds a file, so that it cannot be cleared away like an empty one to make room
    // for the temporary.
    ASSERT_TRUE (indexBlock.getChildFile ("x").create());
    // A 90 would rank above the 60, so the -1 comes from the failed write and not from the score.
    EXPECT_EQ (save (90, later, error), -1);
    EXPECT_EQ (error, utf8 ("Index des prises impossible à écrire : ") + folder.getFullPathName());
    EXPECT_FALSE (newFile.exists());
    EXPECT_EQ (folder.getChildFile ("prises.json").loadFileAsString(), indexBefore);
    ASSERT_TRUE (indexBlock.deleteRecursively());

    // The take file cannot be written: a folder stands at its temporary name.
    const auto takeBlock = folder.getChildFile ("prise-20260301-170510.luam.tmp");
    ASSERT_TRUE (takeBlock.getChildFile ("x").create());
    // The string still holds the message of the previous failure, which would satisfy the check
    // below.
    error.clear();
    EXPECT_EQ (save (90, later, error), -1);
    EXPECT_FALSE (error.isEmpty());
    EXPECT_FALSE (newFile.exists());
    EXPECT_EQ (folder.getChildFile ("prises.json").loadFileAsString(), indexBefore);
    ASSERT_TRUE (takeBlock.deleteRecursively());
    expectKeptTakesReadBack();

    // The piece folder cannot be made: a file stands in its place.
    Song other = piece;
    // The title stays the same and only the id changes. That has to lead to another folder, since
    // the one of the first piece already exists.
    other.id = "library:other";
    const auto otherFolder = songTakesFolder (takes, other);
    ASSERT_TRUE (otherFolder.replaceWithText ("not a folder"));
    error.clear();
    EXPECT_EQ (saveTake (takes, other, take, 50, later, error), -1);
    EXPECT_EQ (error, utf8 ("Dossier impossible à créer : ") + otherFolder.getFullPathName());
}

TEST_F (TakeSaving, ReadOnlyFolderKeepsTheFormerTakes)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";

    ASSERT_EQ (save (60, firstSave), 0);
    const auto folder = pieceFolder();
    ASSERT_TRUE (folder.setReadOnly (true));

    juce::String error;
    EXPECT_EQ (save (90, firstSave + juce::RelativeTime::seconds (1), error), -1);
    EXPECT_FALSE (error.isEmpty());
    // Restored before the checks that follow and in time for the scratch folder to be deleted. The
    // checks above are not fatal, so this line is reached even when they fail.
    folder.setReadOnly (false);
    EXPECT_EQ (keptScores(), (std::vector<int>{ 60 }));
    expectKeptTakesReadBack();
}
} // namespace
