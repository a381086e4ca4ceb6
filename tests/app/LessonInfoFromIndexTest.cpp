/*
 * Checks how a song's lesson texts are filled in from the exercise indexes around its file. The
 * first test builds a temporary folder tree and goes through the search on disk, from the song's
 * folder upwards; the second hands parsed JSON and a path straight to the matching step, without
 * files. Songs are given known values beforehand, so that a field left alone can be told from one
 * overwritten or emptied.
 */
#include "app/mainscreen/LessonInfoFromIndex.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

namespace
{
/** A course folder with exercise indexes at several depths:
    root/index.json                 names a/b/c/deep.luam (three folders above that file)
    root/course/index.json          names week1/scale.luam, Arpege.LUAM, both.luam, week2/near.luam,
                                    week3/far.luam
    root/course/week2/index.json    names only other.luam
    root/course/week3/index.json    is not JSON */
struct CourseTree
{
    CourseTree()
    {
        // The folders come first, as the indexes are written into them. No .luam file is made: the
        // lookup has to work from the song's path alone.
        root.createDirectory();
        for (const char* sub : { "a/b/c", "course/week1", "course/week2", "course/week3" })
            root.getChildFile (sub).createDirectory();

        write ("index.json", R"({"exercises": [{"file": "a/b/c/deep.luam", "prompt": "Trop loin"}]})");
        // The entry with an empty file name must match nothing: if it matched, week2/scale.luam
        // would get "vide" instead of keeping "avant". In near.luam's entry the doubled backslash
        // is JSON's escape for one, so a Windows separator is matched against the song's path.
        write ("course/index.json", R"({"title": "Cours", "exercises": [
            {"file": "week1/scale.luam", "prompt": "Gamme de do", "subtitle": "Semaine 1",
             "levelText": "Niveau 1", "level": 2, "hands": "right"},
            {"file": "Arpege.LUAM", "prompt": "", "instructions": "Arpège lent"},
            {"file": "both.luam", "prompt": "Le prompt gagne", "instructions": "perdu"},
            {"file": "", "prompt": "vide"},
            {"file": "week2\\near.luam", "prompt": "Index du cours"},
            {"file": "week3/far.luam", "prompt": "Par-dessus un index illisible"}]})");
        write ("course/week2/index.json", R"({"exercises": [{"file": "other.luam", "prompt": "Autre"}]})");
        write ("course/week3/index.json", "{ pas du JSON");
    }

    // Runs also when an ASSERT leaves the test early, so no folder stays behind.
    ~CourseTree() { root.deleteRecursively(); }

    void write (const char* path, const char* text)
    {
        root.getChildFile (path).replaceWithText (mv::utf8 (text));
    }

    // Gives only an unused name in the temporary folder; the constructor turns it into a
    // directory.
    juce::File root = juce::File::createTempFile ("qp-exercises");
};

// For week2/near.luam the nearest index names only other.luam, so the search must go on to the
// course's index, one folder up. Arpege.LUAM is listed without a folder and so matches by name
// inside week1.
TEST (LessonInfoFromIndex, NearestMatchingEntryCompletesTheSong)
{
    CourseTree tree;

    struct Case
    {
        const char* file;
        bool matched;
        const char* instructions;
    };
    for (const auto& c : {
             Case{ "course/week1/scale.luam", true, "Gamme de do" },
             Case{ "course/week2/scale.luam", false, "avant" },         // the entry names week1 only
             Case{ "course/week1/arpege.luam", true, "Arpège lent" },   // case ignored, empty prompt
             Case{ "course/week1/both.luam", true, "Le prompt gagne" }, // prompt over instructions
             Case{ "course/week2/near.luam", true, "Index du cours" },  // nearer index without a match
             Case{ "course/week3/far.luam", true, "Par-dessus un index illisible" },
             Case{ "a/b/c/deep.luam", false, "avant" },   // three folders up: never read
             Case{ "nowhere/lost.luam", false, "avant" }, // folder missing
         })
    {
        // A fresh song each round, so "avant" at the end means that this case changed nothing.
        mv::Song song;
        song.title = "Titre du fichier";
        song.instructions = "avant";
        const bool matched = mv::lessonInfoFromIndex (tree.root.getChildFile (c.file), song);
        EXPECT_EQ (matched, c.matched) << c.file;
        EXPECT_EQ (song.instructions, mv::utf8 (c.instructions)) << c.file;
        // The title stays the file's own, even though the course index carries a title, "Cours".
        EXPECT_EQ (song.title, "Titre du fichier") << c.file;
    }

    // Starts with other values to show that a match replaces them: "ancien" becomes "Semaine 1"
    // and level 7 becomes 2.
    mv::Song song;
    song.subtitle = "ancien";
    song.level = 7;
    ASSERT_TRUE (mv::lessonInfoFromIndex (tree.root.getChildFile ("course/week1/scale.luam"), song));
    EXPECT_EQ (song.subtitle, "Semaine 1");
    EXPECT_EQ (song.levelText, "Niveau 1");
    EXPECT_EQ (song.level, 2.0);
    EXPECT_EQ (song.hands, "right");

    // Absent members are emptied, not kept.
    ASSERT_TRUE (mv::lessonInfoFromIndex (tree.root.getChildFile ("course/week1/both.luam"), song));
    // The song still held "Semaine 1", 2 and "right" from the call before, so these checks depend
    // on reusing it.
    EXPECT_EQ (song.subtitle, "");
    EXPECT_EQ (song.level, 0.0);
    EXPECT_EQ (song.hands, "");
}

TEST (LessonInfoFromIndex, MalformedEntriesAreSkipped)
{
    mv::Song song;
    // Three unusable entries stand before the good one: a number, a string and an object whose
    // file is not text. The good one has a level that is no number, read as 0, and a prompt that
    // is no text, so the instructions are taken.
    const auto index =
        juce::JSON::parse (R"({"exercises": [3, "x", {"file": 5}, {"file": "s.luam", "level": "haut",
        "prompt": 4, "instructions": "Lent"}]})");
    // The path is C:\cours\S.luam once C++ has read the escapes; it matches s.luam across
    // backslashes and case.
    ASSERT_TRUE (mv::lessonInfoFromExercises (index, "C:\\cours\\S.luam", song));
    EXPECT_EQ (song.instructions, "Lent");
    EXPECT_EQ (song.level, 0.0);
    // Valid JSON whose root is an array has no exercises to search, which counts as no match.
    EXPECT_FALSE (mv::lessonInfoFromExercises (juce::JSON::parse ("[1, 2]"), "/c/s.luam", song));
    // A file name must match whole: "ss.luam" does not end with "/s.luam".
    EXPECT_FALSE (mv::lessonInfoFromExercises (index, "/c/ss.luam", song));
}
} // namespace
