/*
 * Checks how a song becomes a folder name and a moment becomes a take's file name. The slug joins
 * a cleaned title to a hash, and the song's folder uses that slug under the takes folder. File
 * names carry the time to the second plus a counter when one is taken, and the recogniser must
 * accept those same forms.
 */
#include "practice/takes/Folders.h"

#include "TestFolder.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
Song piece (const char* title, const char* id = "")
{
    Song song;
    song.title = utf8 (title);
    song.id = utf8 (id);
    return song;
}

// With no identifier, "!?!" hashes to (33 x 101 + 63) x 101 + 33 = 343029, hex 53bf5. Padded to 16
// digits that starts with eight zeros, hence morceau-00000000.
TEST (TakeFolders, SlugKeepsLettersOfEveryScriptAndHashesTheIdentifier)
{
    struct Case
    {
        const char *title, *id, *expected;
    };
    // The hash digits are the first 8 of h = h x 101 + code point over the identifier (or the
    // title when there is none), worked out apart from this code.
    const Case cases[] = {
        { "Für Elise (op. 59)", "", "Für-Elise-op-59-253a66ab" },
        { "  Für Elise  ", "library:fur-elise", "Für-Elise-a5562404" },
        { "!?!", "", "morceau-00000000" },
        { "   ", "library:fur-elise", "morceau-a5562404" },
        { "Ода к радости", "user:Ода к радости", "Ода-к-радости-1d63ca19" },
        { "--Ode -- à   la joie--", "library:fur-elise", "Ode-à-la-joie-a5562404" },
        { "Une très longue valse de salon en la bémol majeur", "library:fur-elise",
          "Une-très-longue-valse-de-salon-en-la-bém-a5562404" },
    };
    // The long title is cut at 40 characters, even inside a word ("bém"), and the hash is added
    // after the cut.
    for (const auto& c : cases)
        EXPECT_EQ (songFileSlug (piece (c.title, c.id)), utf8 (c.expected)) << c.title;
}

TEST (TakeFolders, FoldersSitUnderTheDocumentsFolder)
{
    const juce::File documents ("/home/learner/Documents");
    const auto folder = takesFolder (documents);
    EXPECT_EQ (folder.getFullPathName(), "/home/learner/Documents/Quenbrel Piano/Mes prises");
    EXPECT_EQ (songTakesFolder (folder, piece ("!?!")), folder.getChildFile ("morceau-00000000"));
}

TEST (TakeFolders, TakeFileNamesComeFromTheTimeAndNeverClash)
{
    taketest::ScratchFolder scratch;
    const auto& folder = scratch.folder;

    // The 250 ms don't appear in the name, so takes within one second compete for it.
    const juce::Time time (2026, 2, 1, 17, 5, 9, 250, true); // 1 March 2026, local time
    const char* expected[] = { "prise-20260301-170509.luam", "prise-20260301-170509-2.luam",
                               "prise-20260301-170509-3.luam" };
    for (auto* name : expected)
    {
        const auto file = newTakeFile (folder, time);
        EXPECT_EQ (file.getFileName(), name);
        EXPECT_EQ (file.getParentDirectory(), folder);
        // The file must exist before the next pass: a name counts as taken once its file is there,
        // which moves the suffix on to -2, then -3.
        ASSERT_TRUE (file.create());
    }
}

TEST (TakeFolders, OnlyTakeNamesCountAsTakeFiles)
{
    struct Case
    {
        const char* name;
        bool isTake;
    };
    // The date needs eight digits and the time six; a counter, if its hyphen is present, needs
    // digits alone, and nothing may follow the extension.
    const Case cases[] = {
        { "prise-20260301-170509.luam", true },
        { "prise-20260301-170509-2.luam", true },
        { "prise-20260301-170509-12.luam", true },
        { "prise-20260301-170509-.luam", false },
        { "prise-2026030-170509.luam", false },
        { "prise-20260301_170509.luam", false },
        { "prise-20260301-17050x.luam", false },
        { "prise-20260301-170509.luam.tmp", false },
        { "prise-20260301-170509-2a.luam", false },
        { "prises.json", false },
        { "notes.luam", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isTakeFileName (c.name), c.isTake) << c.name;
}
} // namespace
