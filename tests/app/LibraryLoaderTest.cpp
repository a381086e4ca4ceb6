/*
 * Runs mv::LibraryLoader on real folders in a temporary directory: one with a valid index, one
 * without any, one with cut-off JSON. A load runs on the loader's own thread, and its outcome is
 * read from ok, error and result once isDone() is true.
 */
#include "app/mainscreen/LibraryLoader.h"
#include "i18n/Translation.h"

#include <gtest/gtest.h>

namespace
{
/** Runs one load to its end, as the main screen's tick would see it. */
void runToEnd (mv::LibraryLoader& loader)
{
    EXPECT_EQ (loader.getThreadName(), "Chargement de la bibliotheque");
    loader.startThread();
    // Polls for at least 5 seconds (1000 sleeps of 5 ms) before giving up, so a stuck load fails
    // instead of hanging the run.
    for (int i = 0; i < 1000 && !loader.isDone(); ++i)
        juce::Thread::sleep (5);
    ASSERT_TRUE (loader.isDone());
}

TEST (LibraryLoader, ReadsTheIndexOrReportsWhy)
{
    const auto root = juce::File::createTempFile ("qp-loader");
    root.getChildFile ("good").createDirectory();
    root.getChildFile ("good/library.json")
        .replaceWithText (R"({"pieces": [{"title": "Menuet", "composer": "Anonyme", "path": "menuet.luam",
            "license": "CC0"}]})");
    // The array is opened and never closed, so the file exists but cannot be parsed.
    root.getChildFile ("broken").createDirectory();
    root.getChildFile ("broken/library.json").replaceWithText ("{ \"pieces\": [");

    {
        mv::LibraryLoader loader (root.getChildFile ("good"));
        runToEnd (loader);
        EXPECT_TRUE (loader.ok);
        EXPECT_EQ (loader.error, "");
        // An ASSERT, because the next line indexes the first piece.
        ASSERT_EQ (loader.result.pieces.size(), 1u);
        EXPECT_EQ (loader.result.pieces[0].title, "Menuet");
        EXPECT_EQ (loader.result.folder, root.getChildFile ("good"));
    }

    struct Case
    {
        const char* folder;
        const char* message;
    };
    for (const auto& c : { Case{ "missing", "Bibliothèque introuvable : %1" },
                           Case{ "broken", "Index de bibliothèque illisible : %1" } })
    {
        mv::LibraryLoader loader (root.getChildFile (c.folder));
        runToEnd (loader);
        EXPECT_FALSE (loader.ok) << c.folder;
        // The message names the index file, not the folder, and is built in whatever language is
        // current.
        EXPECT_EQ (
            loader.error,
            mv::i18n::translateWithArgs (
                c.message, { root.getChildFile (c.folder).getChildFile ("library.json").getFullPathName() }))
            << c.folder;
        EXPECT_TRUE (loader.result.pieces.empty()) << c.folder;
    }

    // Deleting a loader that was never started, or one still reading, waits and never crashes.
    {
        // The inner scope destroys both loaders before the folder is deleted below.
        mv::LibraryLoader idle (root.getChildFile ("good"));
        mv::LibraryLoader busy (root.getChildFile ("good"));
        busy.startThread();
    }
    root.deleteRecursively();
}
} // namespace
