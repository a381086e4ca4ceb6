// The adding thread and its private work folders: a whole add on the thread, its staging folder
// gone with it, the hand-over between browsers through DetachedAdd, and quitting during an add.

#include "AddingTestSupport.h"

#include "library/AddJob.h"
#include "library/LibraryBrowser.h"
#include "platform/PrivateWorkFolder.h"
#include "platform/ProgramFolders.h"

#include <sys/stat.h>
#include <thread>

using namespace mv;
using addingtest::Home;

namespace
{
// Polls for at most 1000 * 10 ms, about ten seconds, so a job that hangs fails its test instead of
// blocking the run. The final read also covers a job that finishes during the last sleep.
bool waitForDone (const AddJob& job)
{
    for (int i = 0; i < 1000 && !job.done; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return job.done;
}

// The learner's folder holds no scores yet when the tests call this, so the library starts without
// pieces.
Library libraryIn (const juce::File& learner)
{
    Library library;
    library.ensureUserSource();
    library.rescanUserScores (learner);
    return library;
}

/** A started job whose folders exist, as an add that fetched items would leave them. */
std::unique_ptr<AddJob> jobWithFolders (const Library& library, const juce::File& importFolder)
{
    // With no URLs there is nothing to fetch, so both folders are made by hand. The import folder
    // is assigned before the thread starts, which keeps that write from racing with the job.
    auto job = std::make_unique<AddJob> (library, juce::Array<juce::URL>{});
    EXPECT_TRUE (job->stagingFolder.createDirectory());
    EXPECT_TRUE (importFolder.createDirectory());
    job->importFolder = importFolder;
    job->startThread();
    return job;
}
} // namespace

TEST (PrivateWorkFolder, PrivateOwnedAndNeverALink)
{
    Home home;
    const auto run = home.scratch.root.getChildFile ("run");
    const auto folder = privateWorkFolder (" ajout");
    EXPECT_EQ (folder, run.getChildFile ("Quenbrel Piano ajout"));
    struct stat info
    {
    };
    // The mask removes the file type bits that stat reports along with the permissions. What
    // remains must be exactly 0700: full access for the owner and none for anyone else.
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // A link put in its place by someone else is refused, and so is a folder of another user.
    const auto target = home.scratch.root.getChildFile ("elsewhere");
    // The target is a real folder, so it is the link itself that causes the refusal; the caller
    // sees it as an empty File.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (run.getChildFile ("Quenbrel Piano import"), true));
    EXPECT_EQ (privateWorkFolder (" import"), juce::File());
    // Giving a folder to another user needs root rights, so this part is skipped for ordinary
    // users.
    if (::geteuid() == 0)
    {
        ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        EXPECT_EQ (privateWorkFolder (" ajout"), juce::File());
    }

    // Without a runtime folder the program data folder holds them.
    home.scratch.set ("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ (privateWorkFolder (" ajout"),
               folders::programDataFolder().getChildFile ("Quenbrel Piano ajout"));
}

TEST (AddJob, RunsTheWholeAddAndCleansUp)
{
    Home home;
    home.midi ("Bach/Menuet.mid", 60);
    home.midi ("Bach/Gigue.mid", 62);
    auto library = libraryIn (home.learner);

    // The folder is passed as a single URL. Its two files are examined and added, and they land
    // under "Bach" in the learner's folder, so the chosen folder's name is kept.
    auto job = std::make_unique<AddJob> (
        library, juce::Array<juce::URL>{ juce::URL (home.source.getChildFile ("Bach")) });
    EXPECT_EQ (job->getThreadName(), "Ajout de partitions");
    EXPECT_EQ (job->userFolder, home.learner);
    // Copied because the path is still needed after the job has been destroyed.
    const auto staging = job->stagingFolder;
    EXPECT_EQ (staging.getParentDirectory(), privateWorkFolder (" ajout"));
    EXPECT_EQ (staging.getFileName().length(), 32);
    EXPECT_TRUE (staging.getFileName().containsOnly ("0123456789abcdef"));

    job->startThread();
    ASSERT_TRUE (waitForDone (*job));
    // A timeout of -1 waits as long as it takes. The results are read after this, when the thread
    // can no longer write to them.
    job->stopThread (-1);
    EXPECT_EQ (job->result.added, 2);
    EXPECT_EQ (job->examined, 2);
    EXPECT_EQ (job->libraryCopy.pieces.size(), 2u);
    EXPECT_TRUE (library.pieces.empty()) << "the job works on its own copy";

    // Makes sure that the folder exists just before the job is destroyed; otherwise its absence
    // afterwards would prove nothing.
    ASSERT_TRUE (staging.createDirectory());
    job.reset();
    EXPECT_FALSE (staging.exists());
    EXPECT_EQ (Home::listing (home.learner), "Bach/Gigue.mid|Bach/Menuet.mid");
}

TEST (AddJob, CancelledBeforeItStartsCopiesNothing)
{
    Home home;
    home.midi ("a.mid");
    auto library = libraryIn (home.learner);
    AddJob job (library, { juce::URL (home.source.getChildFile ("a.mid")) });
    // Set before the thread starts, so the outcome does not depend on timing. The job still has to
    // run through and report that it is done.
    job.cancelRequested = true;
    job.startThread();
    ASSERT_TRUE (waitForDone (job));
    EXPECT_EQ (job.result.added, 0);
    EXPECT_FALSE (home.learner.getChildFile ("a.mid").exists());
}

TEST (DetachedAdd, ASecondHeldJobCancelsAndJoinsTheFirst)
{
    Home home;
    auto library = libraryIn (home.learner);
    const auto firstImport = home.scratch.root.getChildFile ("run/first");
    auto first = jobWithFolders (library, firstImport);
    const auto firstStaging = first->stagingFolder;
    // Ownership moves away in the next step, so this pointer is for looking only, and it is not
    // read after the second hold.
    auto* firstRaw = first.get();

    DetachedAdd::hold (std::move (first));
    ASSERT_NE (DetachedAdd::instance, nullptr);
    // Being held is already a request to cancel; the job isn't left to finish its add.
    EXPECT_TRUE (firstRaw->cancelRequested);

    auto second = std::make_unique<AddJob> (library, juce::Array<juce::URL>{});
    auto* secondRaw = second.get();
    DetachedAdd::hold (std::move (second));
    // There is no waiting here: hold must have ended the first job and removed its folders by the
    // time it returns.
    EXPECT_FALSE (firstImport.exists());
    EXPECT_FALSE (firstStaging.exists());
    ASSERT_NE (DetachedAdd::instance, nullptr);
    EXPECT_EQ (DetachedAdd::instance->job.get(), secondRaw);

    // Taking hands ownership back and clears the instance, so a second take finds nothing and
    // returns null.
    auto taken = DetachedAdd::take();
    EXPECT_EQ (taken.get(), secondRaw);
    EXPECT_EQ (DetachedAdd::instance, nullptr);
    EXPECT_EQ (DetachedAdd::take(), nullptr);
}

TEST (DetachedAdd, QuittingDuringAnAddJoinsItAndRemovesItsFolders)
{
    Home home;
    home.midi ("a.mid");
    auto library = libraryIn (home.learner);
    const auto importFolder = home.scratch.root.getChildFile ("run/import");
    auto job = jobWithFolders (library, importFolder);
    const auto staging = job->stagingFolder;
    DetachedAdd::hold (std::move (job));

    // Both folders must be gone as soon as this returns, since nothing runs afterwards that could
    // remove them.
    LibraryBrowser::closeForShutdown();
    EXPECT_EQ (DetachedAdd::instance, nullptr);
    EXPECT_FALSE (importFolder.exists());
    EXPECT_FALSE (staging.exists());
}
