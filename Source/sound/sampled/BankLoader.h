#pragma once

/** Reads the sample bank of the requested piano model on its own thread and hands it to the
    audio thread without locks.

    Threads:
    - the worker reads banks, publishes them and frees the ones nobody uses;
    - the message thread requests models (request) and reads the status record (status,
      loadedFolder), both under the status lock;
    - the audio thread only touches the atomics below: it may store a model into
      requestedModel and call wakeUp(), and it takes over a published bank with the
      announce-then-check protocol of the sampled-piano player (inUseBank, attachedBank).

    The worker frees a bank only when it is neither current, nor in use, nor attached; the audio
    thread announces a bank as in use before it checks that the bank is still current, so a
    bank that passed the check stays alive while it is used.
*/

#include "SampleBank.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mv
{
struct BankStatus
{
    enum State
    {
        noBank = 0,
        loading = 1,
        loaded = 2,
        failed = 3
    };

    int model = 0;
    int state = noBank;
    std::string name, credit, licence, url, error, folder; // UTF-8
};

class BankLoader
{
public:
    /** The first folder is the primary one (named in "banque absente" messages). The worker
        starts when startThread is true. */
    BankLoader (std::vector<std::filesystem::path> searchFolders, bool startThread);
    ~BankLoader();

    /** Message thread: asks for the bank of a model; a failed model is tried again. */
    void request (int model);

    /** A copy of the status record; any thread but the audio thread. */
    BankStatus status() const;

    /** The folder the current bank was read from (UTF-8); any thread but the audio thread. */
    std::string loadedFolder() const;

    /** Wakes the worker without taking a lock (audio thread, after changing requestedModel). */
    void wakeUp() noexcept
    {
        wakeCount.fetch_add (1, std::memory_order_acq_rel);
        wakeCount.notify_all();
        wake.notify_one();
    }

    // Hand-over fields, changed by atomic exchanges only.
    std::atomic<int> requestedModel{ -1 };
    std::atomic<int> publishedModel{ -1 };
    std::atomic<SampleBank*> currentBank{ nullptr };
    std::atomic<SampleBank*> inUseBank{ nullptr };
    std::atomic<SampleBank*> attachedBank{ nullptr }; // written by the audio thread only

    /** One round of the worker without the thread (tests drive a loader built without it). */
    void runOnce();

    /** The banks read and not yet freed; worker thread (or a test driving runOnce). */
    size_t ownedBankCount() const noexcept { return ownedBanks.size(); }

private:
    void run();
    void loadBank (int model);
    void setStatus (int model, int state, const SampleBank* bank, const std::string& error);
    void freeStaleBanks();

    std::filesystem::path primaryFolder;
    std::vector<std::filesystem::path> folders;
    std::string loaded; // guarded by statusLock
    std::atomic<bool> retry{ false };
    int lastAttemptedModel = -1;
    std::vector<std::unique_ptr<SampleBank>> ownedBanks;

    mutable std::mutex statusLock;
    BankStatus currentStatus;

    /** Whether a bank read earlier is not the current one: the audio thread lets such a bank
        go without a word, so the worker looks again soon. Worker thread. */
    bool holdsStaleBanks() const;

    std::mutex threadLock;
    std::condition_variable wake;
    bool stopRequested = false; // guarded by threadLock
    /** Counts wake-ups: the idle worker sleeps until it changes, and a wake-up given between
        its look and its sleep is not lost. */
    std::atomic<uint32_t> wakeCount{ 0 };
    std::thread worker;
};
} // namespace mv
