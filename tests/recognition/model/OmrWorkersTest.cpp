#include "recognition/model/OmrWorkers.h"
#include "i18n/Utf8.h"
#include "recognition/PageFixtures.h"
#include "recognition/RecognitionFixtures.h"
#include "recognition/ScoreRecognition.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace recognitiontest;
using pagetest::ScratchFolder;

namespace
{
// Draws a page with the given number of grand staves and stores it as a PNG, so that an import
// goes through the decoding of a real image file.
juce::File writePage (const ScratchFolder& scratch, const juce::String& name, int systems)
{
    const auto file = scratch.file (name);
    const auto png = pagetest::pngBytes (rgbCopy (grandStaffPage (systems)));
    file.replaceWithData (png.getData(), png.getSize());
    return file;
}

/** Every result an import delivered, and its progress. */
struct Outcomes
{
    // The function keeps a pointer to this object, which must therefore outlive the import. The
    // vectors have no lock, so callbacks must arrive on the thread that reads them.
    mv::ScoreImportDone done()
    {
        return [this] (const mv::ScoreImportResult& r) { results.push_back (r); };
    }
    mv::ScoreImportProgress progress()
    {
        return [this] (float p) { fractions.push_back (p); };
    }
    std::vector<mv::ScoreImportResult> results;
    std::vector<float> fractions;
};

/** A reader that waits, polling the cancel function, until `release` is set. */
StandInModels::Read heldReader (std::atomic<bool>& entered, std::atomic<bool>& release,
                                std::atomic<bool>& left)
{
    return [&] (int, juce::String& tokens, juce::String& error, const std::function<bool()>& cancelled)
    {
        // Tells the test that the worker is inside the model; from here on it stays until released
        // or cancelled.
        entered = true;
        while (!release.load())
        {
            if (cancelled())
            {
                error = mv::utf8 ("Import annulé.");
                // Set on both ways out, so a test can tell that the reader has ended, whatever its
                // result.
                left = true;
                return false;
            }
            juce::Thread::sleep (1);
        }
        tokens = measureTokens;
        left = true;
        return true;
    };
}
} // namespace

TEST (OmrWorkers, ErrorsOfTheWorkAreReportedAndFinishedWorkersReaped)
{
    // The two failing workers may report at the same moment from different threads.
    std::mutex mutex;
    juce::StringArray errors;
    const auto record = [&] (const juce::String& e)
    {
        const std::lock_guard lock (mutex);
        errors.add (e);
    };
    // A standard exception is reported with its own text; anything else thrown, like the number
    // below, as "erreur inconnue".
    mv::startOmrWorker ([] { throw std::runtime_error ("panne"); }, {}, record);
    mv::startOmrWorker ([] { throw 3; }, {}, record);
    std::atomic<bool> release{ false };
    // Runs until its cancel function, the second argument, sets the flag, so it is the one worker
    // still active while the others are reaped.
    mv::startOmrWorker (
        [&]
        {
            while (!release.load())
                juce::Thread::sleep (1);
        },
        [&] { release = true; }, record);

    // A count of one means that both failing workers have ended, so nothing adds to the errors any
    // more and they are read without the lock.
    EXPECT_TRUE (pumpUntil ([&] { return mv::activeOmrWorkerCount() == 1; }));
    // Either worker may report first, so the texts are sorted before they are compared.
    errors.sort (false);
    EXPECT_EQ (errors, juce::StringArray ("erreur inconnue", "panne"));
    // The count is read straight after the call, without pumping, so the call must not return
    // before the worker has ended.
    mv::cancelOmrWorkers();
    EXPECT_EQ (mv::activeOmrWorkerCount(), 0);
}

TEST (OmrWorkers, AnImportDeliversOneResult)
{
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime;
    StandInModels models (alwaysReads());

    Outcomes saved;
    mv::importScoreImageAsync (writePage (scratch, "Valse.png", 1), saved.done(), saved.progress(), nullptr,
                               false);
    ASSERT_TRUE (pumpUntil ([&] { return !saved.results.empty(); }));
    // The condition never holds, so this waits out its whole limit and gives a second, unwanted
    // result time to arrive.
    pumpUntil ([] { return false; }, 50);
    ASSERT_EQ (saved.results.size(), 1u);
    EXPECT_TRUE (saved.results[0].success) << saved.results[0].error;
    EXPECT_EQ (saved.results[0].scoreFile.getFileName(), "Valse.luam");
    EXPECT_TRUE (saved.results[0].scoreFile.existsAsFile());
    EXPECT_FALSE (saved.results[0].openInEditor);
    EXPECT_FALSE (saved.fractions.empty());
    EXPECT_FLOAT_EQ (saved.fractions.back(), 1.0f);

    // A recognition failure comes with its own message, an exception with the prefix.
    Outcomes failed;
    const auto text = scratch.file ("notes.txt");
    text.replaceWithText ("x");
    // Refused for its format before anything is read, so it needs no reader and the one set below
    // affects only the next import.
    mv::importScoreImageAsync (text, failed.done(), {}, nullptr, false);
    models.read = [] (int, juce::String&, juce::String&, const std::function<bool()>&) -> bool
    { throw std::runtime_error ("panne"); };
    mv::importScoreImageAsync (writePage (scratch, "b.png", 1), failed.done(), {}, nullptr, false);
    // Two imports run side by side and may finish in either order, which is why the messages are
    // sorted before the comparison.
    ASSERT_TRUE (pumpUntil ([&] { return failed.results.size() == 2; }));
    pumpUntil ([] { return false; }, 50);
    ASSERT_EQ (failed.results.size(), 2u);
    juce::StringArray messages;
    for (const auto& r : failed.results)
    {
        EXPECT_FALSE (r.success || r.cancelled);
        messages.add (r.error);
    }
    messages.sort (false);
    EXPECT_EQ (messages, juce::StringArray (
                             mv::utf8 ("Erreur pendant la lecture de la partition : panne"),
                             mv::utf8 ("Format non pris en charge : notes.txt (image ou PDF attendu).")));
}

TEST (OmrWorkers, ACancelInTheModelPhaseWinsOverASuccess)
{
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime;
    std::atomic<bool> entered{ false }, release{ false }, left{ false };
    StandInModels models (heldReader (entered, release, left));

    Outcomes outcomes;
    // The job is kept because its cancelled flag is the only way used here to stop this one
    // import.
    auto job = mv::importScoreImageAsync (writePage (scratch, "a.png", 1), outcomes.done(),
                                          outcomes.progress(), nullptr, false);
    ASSERT_TRUE (pumpUntil ([&] { return entered.load(); }));
    // The reading itself still succeeds: the system is read before the cancel is seen.
    release = true;
    // The reader sets this flag just before it returns success, so the cancel below comes after
    // the tokens have been read and cannot make the reading itself fail.
    while (!left.load())
        juce::Thread::sleep (1);
    job->cancelled = true;
    ASSERT_TRUE (pumpUntil ([&] { return !outcomes.results.empty(); }));
    ASSERT_EQ (outcomes.results.size(), 1u);
    EXPECT_TRUE (outcomes.results[0].cancelled);
    EXPECT_FALSE (outcomes.results[0].success);
    EXPECT_EQ (outcomes.results[0].error, mv::utf8 ("Import annulé."));
    // The folder may never have been created, which is as good as an empty one.
    EXPECT_FALSE (runtime.imports().exists()
                  && runtime.imports().getNumberOfChildFiles (juce::File::findDirectories) > 0)
        << "nothing is saved";
}

TEST (OmrWorkers, ShutdownStopsTheModelPhaseThenReleasesTheModels)
{
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime;
    std::atomic<bool> entered{ false }, release{ false }, left{ false };
    StandInModels models (heldReader (entered, release, left));
    std::atomic<bool> leftBeforeRelease{ false };
    // Notes, at the moment the models are released, whether the reader had already ended. The flag
    // starts false, so a release that never happens fails the test too.
    models.onRelease = [&] { leftBeforeRelease = left.load(); };

    Outcomes outcomes;
    // The page has two systems, so a worker that ignored the cancel would call the reader a second
    // time.
    mv::importScoreImageAsync (writePage (scratch, "a.png", 2), outcomes.done(), {}, nullptr, false);
    ASSERT_TRUE (pumpUntil ([&] { return entered.load(); }));
    // The release flag is never set in this test, so only the cancel sent by the shutdown can end
    // the reader. Without it this call would wait for ever.
    mv::shutdownOmrWorkers();
    EXPECT_TRUE (left.load());
    EXPECT_EQ (models.releases.load(), 1);
    EXPECT_TRUE (leftBeforeRelease.load()) << "the models go only once the worker is joined";
    EXPECT_EQ (models.calls.load(), 1) << "stopped at the first cancel point";
    EXPECT_EQ (mv::activeOmrWorkerCount(), 0);
    // The result is still delivered after the shutdown, as a cancelled one, once the test pumps
    // again.
    ASSERT_TRUE (pumpUntil ([&] { return !outcomes.results.empty(); }));
    EXPECT_TRUE (outcomes.results[0].cancelled);
}

TEST (OmrWorkers, ImportsRereadsCancelsAndShutdownsRunTogether)
{
    // Run under ThreadSanitizer as well as the usual sanitizers: many imports and rereads on
    // one model, some cancelled, while shutdown runs.
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime;
    StandInModels models (
        [] (int call, juce::String& tokens, juce::String& error, const std::function<bool()>& cancelled)
        {
            // Three chances to see a cancel, a millisecond apart, so that cancels and shutdowns
            // fall inside readings as well as between them.
            for (int i = 0; i < 3; ++i)
            {
                if (cancelled())
                {
                    error = mv::utf8 ("Import annulé.");
                    return false;
                }
                juce::Thread::sleep (1);
            }
            tokens = measureTokens;
            // One call in five fails with no error text. The last check still allows only success
            // or cancelled, so one system that cannot be read must not make its import fail.
            return call % 5 != 3;
        });
    const auto page = writePage (scratch, "page.png", 2);

    // One finished result serves as the source for all rereads.
    mv::OmrResult base;
    {
        juce::String error;
        ASSERT_TRUE (mv::recognisePages ({ grandStaffPage (2) }, "t", mv::OmrSource::printed, base, error))
            << error;
    }

    Outcomes outcomes;
    int started = 0;
    std::atomic<int> rereadsDone{ 0 };
    for (int round = 0; round < 4; ++round)
    {
        std::vector<std::shared_ptr<mv::ScoreImportJob>> jobs;
        for (int i = 0; i < 3; ++i, ++started)
            jobs.push_back (
                mv::importScoreImageAsync (page, outcomes.done(), outcomes.progress(), nullptr, false));
        for (int i = 0; i < 2; ++i)
        {
            // Each reread changes its result in place, so each gets its own copy. The copy and the
            // stop flag are held by shared pointers because the worker outlives this turn of the
            // loop.
            auto copy = std::make_shared<mv::OmrResult> (base);
            auto stop = std::make_shared<std::atomic<bool>> (false);
            mv::startOmrWorker (
                [copy, stop, &rereadsDone]
                {
                    juce::String error;
                    mv::rereadOmrResult (*copy, mv::OmrSource::camera, "t", error, {},
                                         [stop] { return stop->load(); });
                    // Counted whether the reread finished or was stopped; the counter itself is
                    // captured by reference and must outlive the workers, which the final shutdown
                    // ensures.
                    ++rereadsDone;
                },
                [stop] { *stop = true; }, {});
        }
        // Rounds 0 to 3 cancel the jobs 0, 1, 2 and 0, and then wait 0, 5, 10 and 15, so the
        // cancels meet the work at different stages.
        jobs[(size_t) round % 3]->cancelled = true;
        pumpUntil ([] { return false; }, 5 * round);
        // Shuts down after rounds 1 and 3. Round 2 starts new imports after the first of these, so
        // a shutdown must leave the workers and the models ready for use again.
        if (round % 2 == 1)
            mv::shutdownOmrWorkers();
    }
    mv::shutdownOmrWorkers();
    EXPECT_EQ (mv::activeOmrWorkerCount(), 0);
    // Four rounds of two rereads: even a cancelled worker has run its work to the end before the
    // shutdown returns.
    EXPECT_EQ (rereadsDone.load(), 8);
    // Four rounds of three imports make 12 results, the cancelled ones included; the wait after it
    // would bring a duplicate to light.
    ASSERT_TRUE (pumpUntil ([&] { return (int) outcomes.results.size() == started; }));
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ ((int) outcomes.results.size(), started) << "one result per import";
    for (const auto& r : outcomes.results)
        EXPECT_TRUE (r.success || r.cancelled) << r.error;
}
