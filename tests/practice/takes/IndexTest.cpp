/*
 * Exercises the index of saved takes on real files: the JSON text written, what is accepted when
 * it is read back, the date texts, the rank a new score gets, which take files may be deleted and
 * how a file is replaced. The fixture gives a test its own scratch folder, where takeFile creates
 * the files that entries refer to, since an entry is read back only when its file exists. An index
 * is either written by writeTakeIndex or put in place as raw text by writeIndex, then read through
 * readTakeIndex. The rank and date tests need no folder.
 */
#include "practice/takes/Index.h"
#include "practice/takes/Pruning.h"
#include "song/CheckedFileWriting.h"

#include "TestFolder.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mv;

namespace
{
// juce::Time counts months from 0, so 2 is March. The time is local, which matches the
// 20260301-170509 of the file names below in whatever time zone the test runs.
const juce::Time march1st (2026, 2, 1, 17, 5, 9, 0, true);

// Compares what is really on disk: the bytes are taken as they are, so a stray carriage return
// would show up in an exact comparison.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
}

struct TakeIndexFiles : ::testing::Test
{
    // Must stay declared before folder, which is a reference into it: members are built in order
    // of declaration. Its destructor removes the files of the test.
    taketest::ScratchFolder scratch;
    const juce::File& folder = scratch.folder;
    Song piece;

    TakeIndexFiles()
    {
        // The quotes need JSON escaping and the ü takes two bytes in UTF-8, so this one title
        // covers both.
        piece.title = utf8 ("Für \"Elise\"");
        piece.id = "library:fur-elise";
    }

    // Creates the file as well as naming it, because an entry whose file is missing is skipped on
    // reading. The content does not matter here, only that a plain file of that name exists.
    juce::File takeFile (const char* name)
    {
        // Joined by hand: getChildFile reads "~name" as a home folder.
        const juce::File file (folder.getFullPathName() + "/" + name);
        file.replaceWithText ("-- take");
        return file;
    }

    // Goes round writeTakeIndex, so that a test can put damaged or hand-edited text in place.
    void writeIndex (const char* text) { folder.getChildFile ("prises.json").replaceWithText (utf8 (text)); }

    // Folds each entry into one string such as "b.luam=100", so that a single comparison checks
    // names, scores and order together.
    std::vector<juce::String> namesRead()
    {
        std::vector<juce::String> names;
        for (const auto& e : readTakeIndex (folder))
            names.push_back (e.file.getFileName() + "=" + juce::String (e.score));
        return names;
    }
};

TEST_F (TakeIndexFiles, WrittenTextIsExactUtf8WithLineFeeds)
{
    const std::vector<TakeIndexEntry> entries{ { takeFile ("prise-20260301-170509.luam"), 92, march1st },
                                               { takeFile ("prise-20260301-170509-2.luam"), 80, march1st } };
    ASSERT_TRUE (writeTakeIndex (folder, piece, entries));

    // The text carries the local offset from UTC, so it is computed here instead of being spelled
    // out in the expected JSON.
    const auto date = march1st.toISO8601 (true);
    EXPECT_EQ (bytesOf (folder.getChildFile ("prises.json")),
               utf8 ("{\n"
                     "  \"song\": \"Für \\\"Elise\\\"\",\n"
                     "  \"contentId\": \"library:fur-elise\",\n"
                     "  \"takes\": [\n"
                     "    {\n"
                     "      \"file\": \"prise-20260301-170509.luam\",\n"
                     "      \"score\": 92,\n"
                     "      \"date\": \"")
                   + date
                   + "\"\n"
                     "    },\n"
                     "    {\n"
                     "      \"file\": \"prise-20260301-170509-2.luam\",\n"
                     "      \"score\": 80,\n"
                     "      \"date\": \""
                   + date
                   + "\"\n"
                     "    }\n"
                     "  ]\n"
                     "}");
    EXPECT_FALSE (folder.getChildFile ("prises.json.tmp").exists());

    piece.title = "Tab\there\x01";
    ASSERT_TRUE (writeTakeIndex (folder, piece, {}));
    EXPECT_EQ (
        bytesOf (folder.getChildFile ("prises.json")),
        "{\n  \"song\": \"Tab\\there\\u0001\",\n  \"contentId\": \"library:fur-elise\",\n  \"takes\": []\n}");
}

TEST_F (TakeIndexFiles, WrittenEntriesReadBackBestFirst)
{
    // Listed worst first on purpose: 70 comes before 95, so the order found after reading can only
    // come from a sort.
    const std::vector<TakeIndexEntry> entries{ { takeFile ("prise-20260301-170509.luam"), 70, march1st },
                                               { takeFile ("prise-20260301-170510.luam"), 95,
                                                 march1st + juce::RelativeTime::seconds (1) } };
    ASSERT_TRUE (writeTakeIndex (folder, piece, entries));

    const auto read = readTakeIndex (folder);
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[0].file, entries[1].file);
    EXPECT_EQ (read[0].score, 95);
    EXPECT_EQ (read[0].date, entries[1].date);
    EXPECT_EQ (read[1].file, entries[0].file);
    EXPECT_EQ (read[1].date, march1st);
}

TEST_F (TakeIndexFiles, DamagedEntriesAreSkipped)
{
    // These files all exist, including the hidden one, so an entry that is dropped below is
    // dropped for its name or its rank and not for a missing file.
    for (auto* name : { "a.luam", "b.luam", "c.luam", "d.luam", "e.luam", "~home.luam", ".hidden.luam" })
        takeFile (name);
    // The name exists but is a folder, which must not pass for a take file.
    folder.getChildFile ("dir.luam").createDirectory();

    // The first eight entries are refused: no name, an empty one, a path separator or drive
    // letter, a leading dot, no such file, a folder. The others count, with scores brought into 0
    // to 100: 150 and 1e300 become 100, -5 and the text "x" become 0. Sorted, that is 100, 100,
    // 40, 40, 0, 0, of which the first three stay, so "d.luam" drops out despite its 40.
    writeIndex (R"({ "takes": [
        { "score": 99 },
        { "file": "", "score": 99 },
        { "file": "../a.luam", "score": 99 },
        { "file": "sub\\a.luam", "score": 99 },
        { "file": "c:a.luam", "score": 99 },
        { "file": ".hidden.luam", "score": 99 },
        { "file": "missing.luam", "score": 99 },
        { "file": "dir.luam", "score": 99 },
        { "file": "a.luam", "score": 40 },
        { "file": "b.luam", "score": 150 },
        { "file": "c.luam", "score": -5 },
        { "file": "d.luam", "score": 40 },
        { "file": "~home.luam", "score": 1e300 },
        { "file": "e.luam", "score": "x" }
    ] })");

    // Stable: the two 40s keep their order; only three remain.
    EXPECT_EQ (namesRead(), (std::vector<juce::String>{ "b.luam=100", "~home.luam=100", "a.luam=40" }));
    // Entry 1 is "~home.luam": its path must be joined to the takes folder and not be resolved as
    // somebody's home folder.
    EXPECT_EQ (readTakeIndex (folder)[1].file.getParentDirectory(), folder);

    // A score that is not a number gives 0 but keeps the entry. The long list above cannot show
    // this, as its zeros fall outside the first three.
    writeIndex (R"({ "takes": [ { "file": "c.luam", "score": 5 }, { "file": "e.luam", "score": "x" } ] })");
    EXPECT_EQ (namesRead(), (std::vector<juce::String>{ "c.luam=5", "e.luam=0" }));
}

TEST (TakeDates, ReadInRangeAndWrittenBackToTheMillisecond)
{
    const juce::Time epoch (0);
    struct Case
    {
        const char* text;
        juce::int64 millis; // since 1970 in UTC; -1: none
    };
    // Offsets are subtracted to reach UTC: 17:05:09+01:00 is 16:05:09Z. A date alone means
    // midnight UTC, so 19690101 is 365 days before 1970, or -31536000000 ms. Fractions with three
    // digits are accepted after a point or a comma, while ",5" is refused. So are days and hours
    // that do not exist, an offset of +15:00, trailing text, and the outermost days of years 1 and
    // 9999.
    const Case cases[] = {
        { "2026-03-01T17:05:09.000+01:00", 1772381109000 },
        { "20260301T160509,500Z", 1772381109500 },
        { "20260301T160509,5Z", -1 },
        { "19690101", -31536000000 },
        { "1969-12-31T23:59:59.500Z", -500 },
        { "1969-07-20T20:17:40.123-05:30", -14163139877 },
        { "2024-02-29", 1709164800000 },
        { "0001-01-02T00:00:00Z", -62135510400000 },
        { "2023-02-29", -1 },
        { "2026-13-01", -1 },
        { "2026-00-10", -1 },
        { "2026-01-01T24:00:00Z", -1 },
        { "2026-01-01T23:60:00Z", -1 },
        { "2026-01-01T00:00:00+15:00", -1 },
        { "2026-01-01T00:00:00Zjunk", -1 },
        { "2026-1-1", -1 },
        { "9999-12-31T23:59:59Z", -1 },
        { "0001-01-01T00:00:00Z", -1 },
        { "", -1 },
    };

    for (const auto& c : cases)
    {
        const auto date = readTakeDate (c.text);
        if (c.millis == -1)
        {
            EXPECT_FALSE (date.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE (date.has_value()) << c.text;
        EXPECT_EQ (date->toMilliseconds(), c.millis) << c.text;
        // Written in local time and read back to the same millisecond, before 1970 as after.
        const auto back = readTakeDate (takeDateText (*date));
        ASSERT_TRUE (back.has_value()) << takeDateText (*date);
        EXPECT_EQ (back->toMilliseconds(), c.millis) << takeDateText (*date);
    }
    // Zero milliseconds is a valid date and must stay distinct from "no date".
    EXPECT_NE (readTakeDate ("1970-01-01T00:00:00Z"), std::nullopt);
    EXPECT_EQ (readTakeDate ("1970-01-01T00:00:00Z")->toMilliseconds(), epoch.toMilliseconds());
}

TEST_F (TakeIndexFiles, UnusableIndexGivesNoEntries)
{
    takeFile ("a.luam");
    // Starts with a usable entry, then opens 100000 arrays that are never closed. It is a named
    // variable because the loop below holds a pointer into it through c_str().
    const auto deep = R"({ "takes": [ { "file": "a.luam" }, )" + std::string (100000, '[');
    // Several of these texts mention the existing "a.luam", so an empty result shows that the
    // index is refused as a whole. The long score is about 7.8e19, beyond what 64 bits can hold.
    for (auto* text :
         { "", "not json", "[1, 2]", R"({ "takes": { "file": "a.luam" } })", R"({ "takes": "a.luam" })",
           R"({ "takes": [ { "file": "a.luam", "score": 78368488883648488888 } ] })", deep.c_str() })
    {
        writeIndex (text);
        EXPECT_TRUE (readTakeIndex (folder).empty()) << text;
    }
    // A missing index and a missing folder are ordinary states, met before a first save, and read
    // as no entries.
    folder.getChildFile ("prises.json").deleteFile();
    EXPECT_TRUE (readTakeIndex (folder).empty());
    EXPECT_TRUE (readTakeIndex (folder.getChildFile ("nowhere")).empty());
}

// The place is the number of kept scores that are at least as good as the new one, or -1 when that
// number reaches three.
TEST (TakeRank, NewTakeGoesAfterEveryScoreAtLeastAsGood)
{
    struct Case
    {
        std::vector<int> kept;
        int score, place;
    };
    // With 90, 80, 70 kept, a new 80 has two scores at least as good and goes to place 2, while a
    // new 70 has three and is refused: an equal score does not push out an older take. A lone 90
    // leaves room, so even 10 gets place 1.
    const Case cases[] = {
        { {}, 0, 0 },
        { { 90, 80, 70 }, 80, 2 },
        { { 90, 80, 70 }, 70, -1 },
        { { 90, 80, 70 }, 95, 0 },
        { { 90, 80, 70 }, 85, 1 },
        { { 90 }, 10, 1 },
        { { 50, 50 }, 50, 2 },
        { { 50, 50, 50 }, 50, -1 },
        { { 50, 50, 50 }, 51, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (takeRank (c.kept, c.score), c.place) << c.score;
}

TEST_F (TakeIndexFiles, DisplacedTakesLoseOnlyTheirOwnTakeFiles)
{
    const auto a = takeFile ("prise-20260301-170509.luam");
    const auto b = takeFile ("prise-20260301-170510.luam");
    const auto notes = takeFile ("notes.luam");
    const auto fresh = takeFile ("prise-20260301-170511.luam");

    // A hand-edited index: "notes.luam" is no take of ours, and b is listed twice.
    const std::vector<TakeIndexEntry> entries{ { b, 90, march1st },
                                               { b, 80, march1st },
                                               { a, 70, march1st } };
    // Inserting at 0 makes four entries: fresh, b, b, a. The first three are kept and a is
    // displaced, so its file goes.
    auto insertion = insertTake (entries, { fresh, 95, march1st }, 0);
    ASSERT_EQ (insertion.kept.size(), 3u);
    EXPECT_EQ (insertion.kept[0].file, fresh);
    ASSERT_EQ (insertion.displaced.size(), 1u);
    EXPECT_EQ (insertion.displaced[0].file, a);
    deleteDisplacedTakes (folder, insertion);
    EXPECT_FALSE (a.exists());

    // The displaced entry is now "notes.luam". It is listed in the index but does not have the
    // name of a take, so its file must survive.
    insertion = insertTake ({ { fresh, 95, march1st }, { b, 90, march1st }, { notes, 80, march1st } },
                            { a, 85, march1st }, 1);
    deleteDisplacedTakes (folder, insertion);
    EXPECT_TRUE (notes.existsAsFile());

    // The displaced entry is b with 80, while b with 90 is still kept: deleting the file would
    // leave a kept entry without its take.
    insertion = insertTake ({ { fresh, 95, march1st }, { b, 90, march1st }, { b, 80, march1st } },
                            { a, 85, march1st }, 1);
    deleteDisplacedTakes (folder, insertion);
    EXPECT_TRUE (b.existsAsFile());

    // Two entries fit within the three places, so nothing is displaced.
    insertion = insertTake ({ { fresh, 95, march1st } }, { a, 85, march1st }, 1);
    EXPECT_EQ (insertion.kept.size(), 2u);
    EXPECT_TRUE (insertion.displaced.empty());
}

TEST_F (TakeIndexFiles, ReplacementWritesWholeFilesAndKeepsTheFormerOneOnFailure)
{
    const auto target = folder.getChildFile ("prises.json");
    const auto temporary = folder.getChildFile ("prises.json.tmp");

    // The first text is longer than the second, so leftovers of it would show if the target were
    // overwritten in place.
    ASSERT_TRUE (replaceFileThroughTemporary (target, "a much longer first text"));
    // A juce::FileOutputStream opens an existing file at its end, so stale bytes would stay in
    // front of the new text unless the temporary is emptied or deleted first.
    temporary.replaceWithText ("stale bytes of an earlier crash, longer than what follows");
    ASSERT_TRUE (replaceFileThroughTemporary (target, utf8 ("été")));
    EXPECT_EQ (bytesOf (target), utf8 ("été"));
    EXPECT_FALSE (temporary.exists());

    // The temporary name cannot be written: a folder stands there.
    ASSERT_TRUE (temporary.getChildFile ("inside").create());
    EXPECT_FALSE (replaceFileThroughTemporary (target, "lost"));
    // The index goes through the same temporary name, so the folder standing there makes this fail
    // too, and the target keeps its text.
    EXPECT_FALSE (writeTakeIndex (folder, piece, {}));
    EXPECT_EQ (bytesOf (target), utf8 ("été"));
    ASSERT_TRUE (temporary.deleteRecursively());

    // The temporary is written but cannot be moved over the target: it is removed again.
    const auto blocked = folder.getChildFile ("blocked");
    // create() also makes the missing parent folder. The file inside matters: an empty folder
    // could simply be deleted to make way for the move.
    ASSERT_TRUE (blocked.getChildFile ("inside").create());
    EXPECT_FALSE (replaceFileThroughTemporary (blocked, "lost"));
    EXPECT_FALSE (folder.getChildFile ("blocked.tmp").exists());
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
}

TEST_F (TakeIndexFiles, ReadOnlyFolderRefusesTheIndex)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";

    ASSERT_TRUE (writeTakeIndex (folder, piece, {}));
    const auto before = bytesOf (folder.getChildFile ("prises.json"));
    ASSERT_TRUE (folder.setReadOnly (true));
    EXPECT_FALSE (writeTakeIndex (folder, piece, { { takeFile ("x.luam"), 50, march1st } }));
    // Write access has to come back before the fixture ends, or the scratch folder could not be
    // emptied. The check above is an EXPECT, so a failure there still reaches this line.
    folder.setReadOnly (false);
    EXPECT_EQ (bytesOf (folder.getChildFile ("prises.json")), before);
}

// On Linux /dev/full can be opened for writing, but writes to it fail for lack of space. That
// imitates a full disk without filling one; systems without the device skip the test.
TEST (TakeFileWriting, WritesToAFullDeviceFail)
{
    const juce::File full ("/dev/full");
    if (!full.exists())
        GTEST_SKIP() << "no /dev/full";
    juce::FileOutputStream probe (full);
    if (!probe.openedOk())
        GTEST_SKIP() << "cannot open /dev/full";

    // Small enough to sit in the stream's buffer: only the flush can tell.
    EXPECT_FALSE (writeTextFileChecked (full, "a few bytes"));
}
} // namespace
