/*
 * Checks how banks are found, loaded, published to the player and freed. Most tests build the
 * loader without its worker thread and drive it by hand, a request followed by runOnce, so that
 * each step has a settled result to look at; the last two start the worker and poll or run beside
 * it. The loader and its users share atomics: requestedModel asks for a model, currentBank and
 * publishedModel announce the result, and attachedBank and inUseBank tell the loader which banks
 * it must not free yet.
 */
#include "sound/sampled/BankLoader.h"

#include "SampleBankFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace mv;

namespace
{
// The one sample has 100 frames of two 16-bit channels, 400 bytes, which is the size
// Folders::write gives samples.bin.
const std::string goodBank = "ktr-piano-instrument\nname Good\ncredit Someone\nlicense CC\nurl http://x\n"
                             "sample 0 0 100\nregion key=60\n";
// Refused because sample numbers must start at 0.
const std::string brokenBank = "ktr-piano-instrument\nsample 1 0 100\n"; // "échantillons non ordonnés"

/** Two search folders under a temporary folder. */
struct Folders
{
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order they are declared.
    test::TemporaryFolder temporary;
    std::filesystem::path first = temporary.path() / "first";
    std::filesystem::path second = temporary.path() / "second";

    // Creates the search folder on the way, so a folder nobody writes to does not exist at all.
    void write (const std::filesystem::path& searchFolder, const char* bankFolder, const std::string& text)
    {
        test::writeBank (searchFolder / bankFolder, text, 400);
    }
    std::vector<std::filesystem::path> list() const { return { first, second }; }
};

// Only for loaders built without a worker: the load runs on the calling thread and is over when
// this returns.
void requestAndRun (BankLoader& loader, int model)
{
    loader.request (model);
    loader.runOnce();
}

// A bank that cannot be read in one search folder must not hide a good one in the next, and the
// first folder's error must not remain in the status after the second succeeds.
TEST (BankLoader, BrokenFirstFolderThenGoodSecond)
{
    Folders f;
    f.write (f.first, "salamander", brokenBank);
    f.write (f.second, "salamander", goodBank);
    BankLoader loader (f.list(), false);
    requestAndRun (loader, 4);
    const auto status = loader.status();
    EXPECT_EQ (status.model, 4);
    EXPECT_EQ (status.state, BankStatus::loaded);
    EXPECT_EQ (status.error, "");
    EXPECT_EQ (status.name, "Good");
    EXPECT_EQ (status.credit + status.licence + status.url, "SomeoneCChttp://x");
    // The status keeps the first search folder even though the bank came from the second;
    // loadedFolder is the one that tells where it was really read.
    EXPECT_EQ (status.folder, f.first.string());
    EXPECT_EQ (loader.loadedFolder(), (f.second / "salamander").string());
    EXPECT_EQ (loader.publishedModel.load(), 4);
    ASSERT_NE (loader.currentBank.load(), nullptr);
    EXPECT_EQ (loader.currentBank.load()->name, "Good");
}

// When no folder gives a usable bank, the message is about the first one. In the first case the
// second folder is broken in a different way, a region without its sample, so reporting the wrong
// folder would change the text.
TEST (BankLoader, FailuresReportTheFirstFolder)
{
    struct Case
    {
        bool firstBroken, secondBroken;
        std::string expectedError;
    };
    Folders f;
    const Case cases[] = {
        { true, true, "échantillons non ordonnés" },
        { false, false, "banque absente : " + (f.first / "salamander" / "instrument.txt").string() },
    };
    for (const auto& c : cases)
    {
        // Each case starts from empty folders, otherwise the broken banks of the first would still
        // be there for the second.
        std::filesystem::remove_all (f.first);
        std::filesystem::remove_all (f.second);
        if (c.firstBroken)
            f.write (f.first, "salamander", brokenBank);
        if (c.secondBroken)
            f.write (f.second, "salamander", "ktr-piano-instrument\nregion s=0\n");
        // A new loader for each case, so that the null bank and the -1 below cannot be leftovers.
        BankLoader loader (f.list(), false);
        requestAndRun (loader, 4);
        EXPECT_EQ (loader.status().state, BankStatus::failed);
        EXPECT_EQ (loader.status().error, c.expectedError);
        // No bank was read, so this name cannot come from an instrument file.
        EXPECT_EQ (loader.status().name, "Salamander Grand");
        EXPECT_EQ (loader.currentBank.load(), nullptr);
        EXPECT_EQ (loader.publishedModel.load(), -1);
    }
}

// A model that needs no bank ends in noBank rather than failed, though neither search folder
// exists. Model 20 also shows that the name may be empty.
TEST (BankLoader, ModelsWithoutBank)
{
    Folders f;
    BankLoader loader (f.list(), false);
    requestAndRun (loader, 1);
    EXPECT_EQ (loader.status().state, BankStatus::noBank);
    EXPECT_EQ (loader.status().name, "Upright");
    requestAndRun (loader, 20);
    EXPECT_EQ (loader.status().state, BankStatus::noBank);
    EXPECT_EQ (loader.status().model, 20);
    EXPECT_EQ (loader.status().name, "");
}

TEST (BankLoader, CurrentBankIsReusedWithoutReading)
{
    Folders f;
    f.write (f.first, "salamander", goodBank);
    BankLoader loader (f.list(), false);
    requestAndRun (loader, 4);
    auto* first = loader.currentBank.load();
    ASSERT_NE (first, nullptr);

    // The same model again: nothing happens at all.
    requestAndRun (loader, 4);
    // Comparing pointers is what proves the reuse: a second read would give another object with
    // the same contents.
    EXPECT_EQ (loader.currentBank.load(), first);
    EXPECT_EQ (loader.ownedBankCount(), 1u);

    // 5 fails (no bank), the current bank stays published with its own model...
    requestAndRun (loader, 5);
    EXPECT_EQ (loader.status().state, BankStatus::failed);
    EXPECT_EQ (loader.currentBank.load(), first);
    // publishedModel goes with the bank still published, not with the last request, so a player
    // waiting for 5 does not mistake 4's bank for it.
    EXPECT_EQ (loader.publishedModel.load(), 4);

    // ...and back to 4 takes it up again without reading.
    requestAndRun (loader, 4);
    EXPECT_EQ (loader.status().state, BankStatus::loaded);
    EXPECT_EQ (loader.status().name, "Good");
    EXPECT_EQ (loader.currentBank.load(), first);
    EXPECT_EQ (loader.ownedBankCount(), 1u);
}

// A failure is final until somebody asks again, but then asking for the same model number must
// start a new attempt, unlike asking again for a model already loaded.
TEST (BankLoader, FailedModelIsRetriedWhenRequestedAgain)
{
    Folders f;
    f.write (f.first, "salamander", brokenBank);
    BankLoader loader (f.list(), false);
    requestAndRun (loader, 4);
    ASSERT_EQ (loader.status().state, BankStatus::failed);

    loader.runOnce(); // nothing is retried on its own
    EXPECT_EQ (loader.status().state, BankStatus::failed);

    f.write (f.first, "salamander", goodBank);
    loader.request (4);
    // request itself moves the status to loading and clears the old error, before runOnce has done
    // anything.
    EXPECT_EQ (loader.status().state, BankStatus::loading);
    EXPECT_EQ (loader.status().error, "");
    loader.runOnce();
    EXPECT_EQ (loader.status().state, BankStatus::loaded);
    EXPECT_NE (loader.currentBank.load(), nullptr);
}

// A bank stays owned while it is current, attached or in use. The test plays the part of the
// player by storing the two pointers itself, and counts the owned banks after each pass.
TEST (BankLoader, BanksAreFreedOnlyWhenNobodyUsesThem)
{
    Folders f;
    f.write (f.first, "salamander", goodBank);
    f.write (f.first, "headroom", goodBank);
    f.write (f.first, "osiris", goodBank);
    BankLoader loader (f.list(), false);
    requestAndRun (loader, 4);
    auto* four = loader.currentBank.load();
    loader.attachedBank.store (four); // the player plays it

    requestAndRun (loader, 5);
    auto* five = loader.currentBank.load();
    EXPECT_NE (five, four);
    EXPECT_EQ (loader.ownedBankCount(), 2u); // 4 is attached, 5 current
    loader.inUseBank.store (five);

    requestAndRun (loader, 6);
    EXPECT_EQ (loader.ownedBankCount(), 3u); // 4 attached, 5 in use, 6 current
    loader.attachedBank.store (nullptr);
    loader.inUseBank.store (nullptr);
    // No new request is pending: a pass of the loader also frees banks that have been let go.
    loader.runOnce();
    EXPECT_EQ (loader.ownedBankCount(), 1u);
    EXPECT_EQ (loader.publishedModel.load(), 6);
}

// Checks the worker twice, first woken by request, then with only the atomic changed, and finally
// destroys the loader soon after a load has begun.
TEST (BankLoader, WorkerPicksUpRequestsAndStopsDuringALoad)
{
    Folders f;
    f.write (f.first, "salamander", goodBank);
    // A bank that takes a while to read: many samples, each preloaded.
    std::string big = "ktr-piano-instrument\n";
    // Every line names the same 20000 frames, which at 4 bytes each need exactly the 80000 bytes
    // written below.
    for (int i = 0; i < 150; ++i)
        big += "sample " + std::to_string (i) + " 0 20000 48000\n";
    big += "region key=60\n";
    test::writeBank (f.first / "headroom", big, 80000);

    {
        BankLoader loader (f.list(), true);
        loader.request (4);
        // Polls for a second or a little more instead of sleeping a fixed time; if the load never
        // ends, the check below fails rather than the test hanging.
        for (int i = 0; i < 200 && loader.status().state != BankStatus::loaded; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        EXPECT_EQ (loader.status().state, BankStatus::loaded);

        // No notification: still taken up within the worker's 50 ms wait.
        loader.requestedModel.exchange (5);
        // Waits only until the status names model 5, not until it is loaded, so that the end of
        // the block can fall within the load.
        for (int i = 0; i < 200 && loader.status().model != 5; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_EQ (loader.status().model, 5);
    } // destroyed while model 5 may still be reading: waits for it, then frees everything
}

// A fake audio thread takes banks over through the announce-then-check protocol and reads them,
// while the message thread switches models and the worker publishes and frees banks.
TEST (BankLoader, HandOverUnderConcurrentPublishing)
{
    Folders f;
    for (const char* folder : { "salamander", "headroom" })
        f.write (f.first, folder, goodBank);
    BankLoader loader (f.list(), true);

    std::atomic<bool> running{ true };
    std::atomic<int> wanted{ 4 };
    std::atomic<long> reads{ 0 };
    std::thread audio (
        [&]
        {
            // Known to this thread alone: the bank it is reading, or null before the first
            // take-over.
            SampleBank* attached = nullptr;
            int attachedModel = -1;
            while (running.load())
            {
                const int m = wanted.load();
                // exchange returns the previous request, so the worker is woken only when the
                // wanted model has changed.
                if (loader.requestedModel.exchange (m) != m)
                    loader.wakeUp();
                auto* current = loader.currentBank.load();
                // The bank and its model are two separate atomics and may be seen halfway through
                // a change, so both must fit before the bank is considered.
                if (loader.publishedModel.load() == m && current != nullptr && current != attached)
                {
                    // Announced before the second check, never after. The worker may replace and
                    // free the bank between the load above and this line; if it is still current
                    // once announced, the worker will see it in use and keep it.
                    loader.inUseBank.exchange (current);
                    if (loader.currentBank.load() == current && loader.publishedModel.load() == m)
                    {
                        attached = current;
                        attachedModel = m;
                        loader.attachedBank.exchange (current);
                    }
                    else
                    {
                        // The bank was replaced meanwhile and may already be gone: it is not
                        // touched, and the announcement goes back to the bank still held, or to
                        // null.
                        loader.inUseBank.exchange (attached);
                    }
                }
                if (attached != nullptr)
                {
                    float l, r;
                    // Frame 99 is the last of the sample. Reading it, and writing the voice slot
                    // below, touches the bank's memory on each turn, so a bank freed too early
                    // would be used here.
                    attached->readFrame (0, 99, l, r);
                    attached->voiceSlots[0].sampleIndex.store (0, std::memory_order_relaxed);
                    attached->voiceSlots[0].position.store (10, std::memory_order_relaxed);
                    reads += (long) attached->regions.size() + (l == r ? 1 : 0) + attachedModel * 0;
                }
            }
            // The slot is emptied before the thread ends, while the loader and its banks are still
            // alive.
            if (attached != nullptr)
                attached->voiceSlots[0].sampleIndex.store (-1);
        });

    for (int i = 0; i < 30; ++i)
    {
        // Alternates between 4 and 5. The audio thread also writes wanted into requestedModel, so
        // both threads may ask for the same change.
        wanted = 4 + (i % 2);
        loader.request (wanted);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        // Re-reading a bank from disk each round makes the worker publish and free continually.
        f.write (f.first, i % 2 == 0 ? "salamander" : "headroom",
                 goodBank + "name Round" + std::to_string (i) + "\n");
    }
    // The thread must have ended before the loader goes out of scope, because it uses the loader
    // and its banks up to its last line.
    running = false;
    audio.join();
    EXPECT_GT (reads.load(), 0);
}
} // namespace
