// The browser's add, remove and import actions, with message boxes and the score import
// replaced by recorders: the adding display and its progress texts, cancelling, the outcome
// box, the removal rules, the import's routes, and the hand-over of an add between browsers.

#include "AddingTestSupport.h"
#include "BrowserTestSupport.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/RecycleBin.h"
#include "platform/PrivateWorkFolder.h"

using namespace mv;
using namespace browsertest;
using addingtest::Home;

namespace
{
struct Box
{
    juce::MessageBoxIconType icon;
    juce::String title, text;
};

// The hooks of LibraryBrowser are static, so what SetUp installs would stay for later tests. The
// recorders capture this fixture, which is why TearDown has to take them out before the fixture is
// destroyed.
struct BrowserActions : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (i18n::setLanguage ("fr"));
        ASSERT_TRUE (home.learner.createDirectory());
        library.sources.push_back ({ "quenbrel", "Quenbrel", {}, "cc0", {} });
        library.ensureUserSource();
        library.rescanUserScores (home.learner);

        LibraryBrowser::prompts().message = [this] (juce::MessageBoxIconType icon, const juce::String& title,
                                                    const juce::String& text) {
            boxes.push_back ({ icon, title, text });
        };
        LibraryBrowser::prompts().confirm = [this] (const juce::String& title, const juce::String& text,
                                                    const juce::String& ok, const juce::String& cancel,
                                                    std::function<void (int)> answer)
        {
            question = title + "|" + text + "|" + ok + "|" + cancel;
            // The answer is stored and not called, so a test chooses when it arrives, even after
            // the browser has been deleted. In these tests 1 confirms and 0 declines.
            pendingAnswer = std::move (answer);
        };
    }

    void TearDown() override
    {
        // These lambdas point into the fixture, a FakeImport or locals of the test body, which do
        // not outlive the test.
        LibraryBrowser::prompts() = {};
        LibraryBrowser::scoreImporter() = {};
        LibraryBrowser::editorHooks() = {};
        // A browser closed during an add leaves its job here, and the next browser built would
        // take it over. Deleting null does nothing, so tests without such a job need no check.
        delete DetachedAdd::instance;
        pump (5);
    }

    /** Lets the timer and posted messages run until there are n boxes (or 10 seconds pass). */
    bool waitForBoxes (size_t n)
    {
        for (int i = 0; i < 500 && boxes.size() < n; ++i)
            pump (20);
        return boxes.size() >= n;
    }

    /** An add job that is not started: the test decides when it reports and ends. */
    std::unique_ptr<AddJob> idleJob() { return std::make_unique<AddJob> (library, juce::Array<juce::URL>{}); }

    // Members are destroyed in reverse order: the pending answer and the library go before the
    // home folders they may refer to.
    Home home;
    Library library;
    std::vector<Box> boxes;
    juce::String question;
    std::function<void (int)> pendingAnswer;
};
} // namespace

TEST_F (BrowserActions, AnAddShowsItsProgressThenItsOutcome)
{
    home.midi ("Bach/Menuet.mid", 60);
    home.midi ("Bach/Gigue.mid", 62);
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };

    browser.addChosen ({ juce::URL (home.source.getChildFile ("Bach")) });
    ASSERT_NE (probe.addJob(), nullptr);
    EXPECT_EQ (probe.progressText(), utf8 ("Lecture des partitions…"));
    // A progress bar value outside 0 to 1 is drawn as a bar without a known end. No message has
    // been pumped since addChosen, so this is the display before the first timer tick.
    EXPECT_EQ (probe.progressValue(), -1.0);
    EXPECT_TRUE (probe.progress().isVisible());
    EXPECT_FALSE (probe.count().isVisible());
    EXPECT_TRUE (probe.cancelAdd().isVisible() && probe.cancelAdd().isEnabled());
    EXPECT_FALSE (probe.addFiles().isEnabled() || probe.addFolder().isEnabled() || probe.import().isEnabled()
                  || probe.remove().isEnabled());

    // A second add is dropped while the first runs.
    auto* first = probe.addJob().get();
    browser.addChosen ({ juce::URL (home.source) });
    EXPECT_EQ (probe.addJob().get(), first);

    // The end of the job reaches the browser through its timer, so the message loop has to run
    // before a box can appear.
    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (probe.addJob(), nullptr);
    EXPECT_EQ (boxes[0].title, "Mes partitions");
    EXPECT_EQ (boxes[0].text, utf8 ("2 partitions ajoutées à Mes partitions."));
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::InfoIcon);
    // Id 4 is the collection of the learner's own pieces. The browser moves to it by itself, so
    // the two added pieces are the rows on show.
    EXPECT_EQ (probe.collection().getSelectedId(), 4);
    EXPECT_EQ (browser.shownRows().size(), 2u);
    EXPECT_FALSE (probe.progress().isVisible());
    EXPECT_TRUE (probe.count().isVisible());
    EXPECT_FALSE (probe.cancelAdd().isVisible());
    EXPECT_TRUE (probe.addFiles().isEnabled() && probe.addFolder().isEnabled());
}

TEST_F (BrowserActions, TimerTicksShowTheExaminedCountAndCancelDisablesItself)
{
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    // The job has no running thread, so its counters change only when the test writes them.
    // setAdding then brings up the adding display and starts the timer, without going through
    // addChosen.
    probe.addJob() = idleJob();
    browser.setAdding (true);

    // French uses the singular for 0 and 1 and the plural from 2. The count is written without a
    // thousands separator, as 1500 shows.
    const struct
    {
        int examined;
        const char* text;
    } ticks[] = { { 0, "0 fichier examiné…" },
                  { 1, "1 fichier examiné…" },
                  { 2, "2 fichiers examinés…" },
                  { 1500, "1500 fichiers examinés…" } };
    for (const auto& tick : ticks)
    {
        probe.addJob()->examined = tick.examined;
        // Called directly, so each count is checked without waiting for the real timer.
        browser.timerCallback();
        EXPECT_EQ (probe.progressText(), utf8 (tick.text));
    }

    probe.cancelAdd().triggerClick();
    pump (5);
    EXPECT_FALSE (probe.cancelAdd().isEnabled());
    // Cancelling is only a request: the job stays in place and no box appears until it reports
    // that it is done.
    EXPECT_TRUE (probe.addJob()->cancelRequested);
    EXPECT_TRUE (boxes.empty());

    probe.addJob()->result.cancelled = true;
    probe.addJob()->result.examined = 3;
    // Set after the result is filled in, because the tick that sees this flag reads the result and
    // drops the job.
    probe.addJob()->done = true;
    browser.timerCallback();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_TRUE (boxes[0].text.startsWith (utf8 ("Ajout annulé après 3 fichiers examinés")));
    EXPECT_EQ (probe.addJob(), nullptr);
    // The button was disabled by the cancel click; it has to be usable again for the next add.
    EXPECT_TRUE (probe.cancelAdd().isEnabled());
    EXPECT_FALSE (browser.isTimerRunning());
}

TEST_F (BrowserActions, OutcomeIconsAndNotes)
{
    // The icon is a warning in three situations: errors with nothing added, the limit reached, or
    // notes to show. One piece added with 2 errors is still plain information, and so is nothing
    // added without an error.
    const struct
    {
        int added;
        int errors;
        bool limit;
        bool notes;
        bool warning;
    } cases[] = {
        { 1, 0, false, false, false }, { 0, 0, false, false, false }, { 1, 2, false, false, false },
        { 0, 2, false, false, true },  { 3, 0, true, false, true },   { 1, 0, false, true, true },
    };
    LibraryBrowser browser (library, {});
    for (const auto& c : cases)
    {
        AddResult result;
        result.added = c.added;
        result.limitReached = c.limit;
        result.limit = 20000;
        for (int i = 0; i < c.errors; ++i)
            result.errors.add ("x.mid : format non reconnu");
        juce::StringArray notes;
        if (c.notes)
            notes = { "Mesure 3 : rythme incomplet", "Page 2 floue" };
        // Each case must find its own box at index 0.
        boxes.clear();
        browser.showAddResult (result, notes);
        ASSERT_EQ (boxes.size(), 1u);
        // Two booleans are compared, so a warning that should not be there fails as well as a
        // missing one.
        EXPECT_EQ (boxes[0].icon == juce::MessageBoxIconType::WarningIcon, c.warning)
            << c.added << " " << c.errors << " " << c.limit << " " << c.notes;
        if (c.notes)
        {
            // The notes follow the outcome sentence after one blank line, one note per line and in
            // their given order.
            EXPECT_TRUE (boxes[0].text.endsWith (
                utf8 ("Mes partitions.\n\nMesure 3 : rythme incomplet\nPage 2 floue")))
                << boxes[0].text;
        }
    }
}

TEST_F (BrowserActions, RemovalIsRefusedDuringAnAddAndOtherwiseTrashesThePair)
{
    // The score and its .impro.json file share the name before the extension, and removal has to
    // treat them as a pair. Only the score makes a row in the list.
    const auto score = home.midi ("Menuet.mid", 60, home.learner);
    const auto frame = home.frame ("Menuet.impro.json", 3, home.learner);
    library.rescanUserScores (home.learner);
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    probe.collection().setSelectedId (4);
    ASSERT_EQ (browser.shownRows().size(), 1u);

    browser.removeSelected();
    EXPECT_EQ (question, utf8 ("Retirer la partition|Mettre « Menuet » à la corbeille ?|Retirer|Annuler"));
    ASSERT_TRUE (pendingAnswer);
    // Declining leaves the file in place and says nothing.
    pendingAnswer (0);
    EXPECT_TRUE (boxes.empty());
    EXPECT_TRUE (score.existsAsFile());

    // With a job in place, a confirmed removal must be refused, because the add is working on the
    // same folder. The refusal is tied to the answer, since an add can begin while the question is
    // still open.
    probe.addJob() = idleJob();
    browser.removeSelected();
    pendingAnswer (1);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].text,
               utf8 ("Un ajout de partitions est en cours : réessayez quand il sera terminé."));
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (score.existsAsFile() && frame.existsAsFile());
    EXPECT_EQ (browser.shownRows().size(), 1u);
    // Without a job the same question and answer now go through.
    probe.addJob().reset();

    browser.removeSelected();
    pendingAnswer (1);
    // Still the one box from the refusal: a successful removal shows no message.
    EXPECT_EQ (boxes.size(), 1u);
    EXPECT_FALSE (score.exists() || frame.exists());
    EXPECT_TRUE (homeTrashFolder().getChildFile ("files/Menuet.mid").existsAsFile());
    EXPECT_TRUE (homeTrashFolder().getChildFile ("files/Menuet.impro.json").existsAsFile());
    EXPECT_TRUE (browser.shownRows().empty());

    // An answer that arrives after the browser has gone does nothing.
    home.midi ("Gigue.mid", 62, home.learner);
    library.rescanUserScores (home.learner);
    {
        // The inner scope deletes this browser while its question is open. The stored answer must
        // therefore notice that the browser has gone before it touches anything; the file that
        // stays shows that it did nothing.
        LibraryBrowser second (library, {});
        LibraryBrowserProbe (second).collection().setSelectedId (4);
        second.removeSelected();
    }
    pendingAnswer (1);
    EXPECT_TRUE (home.learner.getChildFile ("Gigue.mid").existsAsFile());
}

namespace
{
/** Records the import the browser starts, and lets the test end it. */
struct FakeImport
{
    FakeImport()
    {
        // The static hook keeps a pointer to this object and is not cleared when the object goes.
        // Each import in a test therefore needs a live FakeImport, and a new one simply replaces
        // the hook of the one before; TearDown clears the last.
        LibraryBrowser::scoreImporter() = [this] (const juce::File& file, ScoreImportDone onDone,
                                                  ScoreImportProgress onProgress, juce::Component*,
                                                  bool review)
        {
            chosen = file;
            reviewed = review;
            done = std::move (onDone);
            progress = std::move (onProgress);
            // Ownership is shared with the browser, so a test can still read the cancelled flag
            // after the browser has been deleted.
            job = std::make_shared<ScoreImportJob>();
            return job;
        };
    }

    juce::File chosen;
    bool reviewed = false;
    ScoreImportDone done;
    ScoreImportProgress progress;
    std::shared_ptr<ScoreImportJob> job;
};

/** A recognised score where the recognition keeps it: a folder of its own in " import". */
juce::File recognisedScore (const Home& home)
{
    // The score needs a folder to itself because the add that follows deletes the whole folder,
    // not just the file.
    const auto folder = privateWorkFolder (" import").getChildFile ("a1b2");
    return home.midi ("Reconnue.mid", 67, folder);
}
} // namespace

TEST_F (BrowserActions, ImportShowsProgressAndOpensTheEditorWhenAsked)
{
    FakeImport fake;
    juce::File opened;
    juce::String openedName;
    LibraryBrowser::editorHooks().openRecognised = [&] (const juce::File& file, const juce::String& name)
    {
        opened = file;
        openedName = name;
    };
    // The content need not be a picture: the fake importer does not decode it, and the test only
    // compares bytes.
    const auto photo = home.text ("photo.png", "pixels");
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };

    browser.importChosen ({ juce::URL (photo) });
    ASSERT_TRUE (fake.done);
    EXPECT_TRUE (fake.reviewed);
    EXPECT_NE (fake.chosen, photo) << "recognition reads a staged copy";
    EXPECT_TRUE (fake.chosen.hasIdenticalContentTo (photo));
    // The staged copy goes into a folder named after the file without its extension, so photo.png
    // lands in "photo".
    EXPECT_EQ (fake.chosen.getParentDirectory(), privateWorkFolder (" ajout").getChildFile ("photo"));
    EXPECT_TRUE (probe.progress().isVisible());
    // An import starts a bar that can fill, from 0.0, unlike an add, which starts at -1.0.
    EXPECT_EQ (probe.progressValue(), 0.0);
    EXPECT_FALSE (probe.import().isEnabled() || probe.addFiles().isEnabled()
                  || probe.addFolder().isEnabled());
    fake.progress (0.5f);
    EXPECT_EQ (probe.progressValue(), 0.5);
    // Progress above the range is held at the end: 3.0 is shown as 1.0. Passed on as it is, it
    // would turn the bar into the endless kind.
    fake.progress (3.0f);
    EXPECT_EQ (probe.progressValue(), 1.0);

    ScoreImportResult result;
    result.success = true;
    // This flag sends the score to the editor hook instead of starting an add, so no add job and
    // no box may follow.
    result.openInEditor = true;
    result.scoreFile = recognisedScore (home);
    fake.done (result);
    EXPECT_EQ (opened, result.scoreFile);
    // The editor gets the name of the file the learner chose, not that of the recognised
    // "Reconnue.mid".
    EXPECT_EQ (openedName, "photo.png");
    EXPECT_EQ (probe.importJob(), nullptr);
    EXPECT_EQ (probe.addJob(), nullptr);
    EXPECT_TRUE (boxes.empty());
}

TEST_F (BrowserActions, ImportAddedToMesPartitionsListsItsWarnings)
{
    FakeImport fake;
    const auto photo = home.text ("page.pdf", "%PDF");
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };
    browser.importChosen ({ juce::URL (photo) });
    ASSERT_TRUE (fake.done);

    ScoreImportResult result;
    result.success = true;
    result.scoreFile = recognisedScore (home);
    // The warnings travel with the add that follows and come out as notes in its outcome box.
    result.warnings = { utf8 ("Mesure 4 : durée incomplète") };
    fake.done (result);
    ASSERT_NE (probe.addJob(), nullptr);
    // The add job is told the import's folder so that it can delete it when the job itself goes,
    // as the end of this test checks.
    EXPECT_EQ (probe.addJob()->importFolder, result.scoreFile.getParentDirectory());
    // Either the bar is hidden or it has gone back to a negative value; what must not remain is
    // the import's measured progress.
    EXPECT_FALSE (probe.progress().isVisible() && probe.progressValue() >= 0.0);

    ASSERT_TRUE (waitForBoxes (1));
    EXPECT_EQ (boxes[0].text, utf8 ("1 partition ajoutée à Mes partitions.\n\nMesure 4 : durée incomplète"));
    // One piece was added without an error, so it is the note alone that makes this a warning.
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (home.learner.getChildFile ("Reconnue.mid").existsAsFile());
    EXPECT_FALSE (result.scoreFile.getParentDirectory().exists()) << "deleted with the job";
}

TEST_F (BrowserActions, CancelledImportStaysSilentAndFailuresAreShown)
{
    const auto photo = home.text ("photo.jpg", "pixels");
    LibraryBrowser browser (library, {});
    LibraryBrowserProbe probe{ browser };

    {
        // A new fake for each block replaces the importer, so no callback from an earlier block is
        // left in it.
        FakeImport fake;
        browser.importChosen ({ juce::URL (photo) });
        ScoreImportResult cancelled;
        cancelled.cancelled = true;
        fake.done (cancelled);
        // The learner asked for the cancel, so no box reports it; the display just returns to
        // normal.
        EXPECT_TRUE (boxes.empty());
        EXPECT_FALSE (probe.progress().isVisible());
        EXPECT_TRUE (probe.import().isEnabled() && probe.addFiles().isEnabled());
    }
    {
        FakeImport fake;
        browser.importChosen ({ juce::URL (photo) });
        ScoreImportResult failed;
        failed.error = utf8 ("Aucune portée trouvée.");
        fake.done (failed);
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].title, "Importer une partition");
        EXPECT_EQ (boxes[0].text, utf8 ("Aucune portée trouvée."));
    }
    {
        // A recognised score arriving while an add runs is dropped with the add-running message.
        FakeImport fake;
        browser.importChosen ({ juce::URL (photo) });
        // The job is put in place after the import has begun, so the check for a running add has
        // to happen when the result arrives.
        probe.addJob() = idleJob();
        ScoreImportResult result;
        result.success = true;
        result.scoreFile = recognisedScore (home);
        fake.done (result);
        ASSERT_EQ (boxes.size(), 2u);
        EXPECT_EQ (boxes[1].text,
                   utf8 ("Un ajout de partitions est en cours : réessayez quand il sera terminé."));
        probe.addJob().reset();
    }
    {
        FakeImport fake;
        browser.importChosen ({ juce::URL (home.source.getChildFile ("absent.png")) });
        // The file cannot be copied for staging, so the importer is not called at all and its
        // callback stays empty.
        EXPECT_FALSE (fake.done);
        ASSERT_EQ (boxes.size(), 3u);
        EXPECT_EQ (boxes[2].text, "Impossible de lire absent.png");
    }
    {
        // A browser closed during an import cancels it; the late result finds no browser.
        FakeImport fake;
        auto closing = std::make_unique<LibraryBrowser> (library, LibraryBrowser::OpenCallback{});
        closing->importChosen ({ juce::URL (photo) });
        closing.reset();
        EXPECT_TRUE (fake.job->cancelled);
        // The callback was handed out by a browser that no longer exists, so it must check for
        // that before it uses it. The box count stays at 3.
        fake.done ({});
        EXPECT_EQ (boxes.size(), 3u);
    }
}

TEST_F (BrowserActions, AClosedBrowserHandsItsAddToTheNextOne)
{
    // Still running when the next browser opens: it shows the progress, cancel disabled.
    {
        auto first = std::make_unique<LibraryBrowser> (library, LibraryBrowser::OpenCallback{});
        LibraryBrowserProbe (*first).addJob() = idleJob();
        first->setAdding (true);
        first.reset();
    }
    // Closing does not wait for the job: it asks it to cancel and hands it to this single holder.
    ASSERT_NE (DetachedAdd::instance, nullptr);
    EXPECT_TRUE (DetachedAdd::instance->job->cancelRequested);
    {
        LibraryBrowser second (library, {});
        LibraryBrowserProbe probe{ second };
        // Building a browser empties the holder, so the job has one owner at a time.
        EXPECT_EQ (DetachedAdd::instance, nullptr);
        ASSERT_NE (probe.addJob(), nullptr);
        EXPECT_TRUE (probe.progress().isVisible());
        EXPECT_TRUE (probe.cancelAdd().isVisible());
        // The first browser already asked for the cancel when it closed, so there is nothing left
        // to request.
        EXPECT_FALSE (probe.cancelAdd().isEnabled());
        EXPECT_TRUE (second.isTimerRunning());
        probe.addJob()->done = true;
        second.timerCallback();
        ASSERT_EQ (boxes.size(), 1u);
    }

    // Ended while no browser was open: the outcome comes right after the next one opens.
    home.midi ("Menuet.mid");
    auto job = std::make_unique<AddJob> (
        library, juce::Array<juce::URL>{ juce::URL (home.source.getChildFile ("Menuet.mid")) });
    job->startThread();
    // The thread is waited for without pumping messages, so the job is complete before any browser
    // could have shown its outcome.
    while (!job->done)
        juce::Thread::sleep (5);
    // The holder accepts a finished job as well as a running one; the next browser takes it and
    // reports it through a posted message or a tick.
    DetachedAdd::hold (std::move (job));
    LibraryBrowser third (library, {});
    EXPECT_EQ (DetachedAdd::instance, nullptr);
    EXPECT_EQ (LibraryBrowserProbe (third).addJob(), nullptr);
    EXPECT_EQ (boxes.size(), 1u) << "shown after the browser is built";
    ASSERT_TRUE (waitForBoxes (2));
    EXPECT_EQ (LibraryBrowserProbe (third).collection().getSelectedId(), 4);
    // The running library took the learner's pieces over.
    EXPECT_EQ (third.shownRows().size(), (size_t) (boxes[1].text.startsWith ("1 partition") ? 1 : 0));
}
