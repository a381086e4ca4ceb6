/*
 * Loads sample banks on a worker thread and publishes them through atomics. A request stores the
 * wanted model and wakes the worker; runOnce compares it with the last attempt, loadBank searches
 * the folders and swaps the new bank in, and freeStaleBanks destroys old ones once nobody points
 * at them. ownedBanks holds ownership, while the atomics carry plain pointers into it. Status text
 * passes between threads under statusLock, and only stopRequested relies on threadLock.
 */
#include "BankLoader.h"

#include "SampleBankReader.h"
#include "sound/PianoModels.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace mv
{
BankLoader::BankLoader (std::vector<std::filesystem::path> searchFolders, bool startThread)
    : primaryFolder (searchFolders.empty() ? std::filesystem::path() : searchFolders.front())
    , folders (std::move (searchFolders))
{
    if (startThread)
        worker = std::thread ([this] { run(); });
}

BankLoader::~BankLoader()
{
    {
        // Set under the lock the timed wait uses, so the worker cannot miss it between testing its
        // condition and falling asleep. The wakeUp below changes wakeCount, which ends the untimed
        // wait as well.
        std::lock_guard<std::mutex> lock (threadLock);
        stopRequested = true;
    }
    wakeUp();
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    // The worker has ended, so nothing publishes any more. The audio thread must have stopped
    // using the banks by now, because clearing ownedBanks destroys them whatever the pointers
    // said.
    attachedBank.store (nullptr);
    inUseBank.store (nullptr);
    currentBank.store (nullptr);
    ownedBanks.clear();
}

void BankLoader::request (int model)
{
    {
        std::lock_guard<std::mutex> lock (statusLock);
        // A failed model equals lastAttemptedModel, so asking again would change nothing; the
        // retry flag forces another load. Other states need no flag.
        if (currentStatus.model == model && currentStatus.state == BankStatus::failed)
        {
            currentStatus.state = BankStatus::loading;
            currentStatus.error.clear();
            retry.store (true);
        }
    }
    requestedModel.exchange (model);
    wakeUp();
}

BankStatus BankLoader::status() const
{
    std::lock_guard<std::mutex> lock (statusLock);
    return currentStatus;
}

std::string BankLoader::loadedFolder() const
{
    std::lock_guard<std::mutex> lock (statusLock);
    return loaded;
}

void BankLoader::run()
{
    // While there is work, and for a while after it, the worker also looks every 50 ms: old
    // banks wait for the audio thread to let them go, which it does without a word, and a
    // request may come without one too. Then it sleeps until woken: a program left alone has
    // no thread of this loader waking it.
    constexpr auto look = std::chrono::milliseconds (50);
    constexpr auto watchAfterWork = std::chrono::seconds (2);
    auto lastWork = std::chrono::steady_clock::now();
    // Read before the first round, so a wake-up that arrives while runOnce is loading differs from
    // seen and the next wait returns at once.
    uint32_t seen = wakeCount.load (std::memory_order_acquire);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock (threadLock);
            if (stopRequested)
                break;
        }
        // A new attempt or a changed number of banks counts as work and restarts the two-second
        // watch.
        const auto before = std::make_pair (lastAttemptedModel, ownedBanks.size());
        runOnce();
        if (before != std::make_pair (lastAttemptedModel, ownedBanks.size()))
            lastWork = std::chrono::steady_clock::now();

        if (holdsStaleBanks() || std::chrono::steady_clock::now() - lastWork < watchAfterWork)
        {
            std::unique_lock<std::mutex> lock (threadLock);
            wake.wait_for (lock, look,
                           [&]
                           { return stopRequested || wakeCount.load (std::memory_order_acquire) != seen; });
        }
        else
        {
            wakeCount.wait (seen, std::memory_order_acquire);
        }
        if (const auto count = wakeCount.load (std::memory_order_acquire); count != seen)
        {
            seen = count;
            lastWork = std::chrono::steady_clock::now();
        }
    }
}

bool BankLoader::holdsStaleBanks() const
{
    const auto* current = currentBank.load();
    return std::any_of (ownedBanks.begin(), ownedBanks.end(),
                        [current] (const std::unique_ptr<SampleBank>& bank)
                        { return bank.get() != current; });
}

void BankLoader::runOnce()
{
    const int model = requestedModel.load();
    // Both start at -1, so nothing is loaded until a model is requested.
    if (model != lastAttemptedModel)
        loadBank (model);
    else if (retry.exchange (false))
        loadBank (model);
    freeStaleBanks();
}

void BankLoader::loadBank (int model)
{
    // Recorded before the outcome is known, so a model that fails is not read again on every
    // round.
    lastAttemptedModel = model;
    const auto* row = pianoModelAt (model);
    // A model without a bank changes only the status; the bank published earlier stays current.
    if (row == nullptr || row->bankFolder == nullptr)
    {
        setStatus (model, BankStatus::noBank, nullptr, {});
        return;
    }

    bool found = false;
    std::string firstError;
    std::unique_ptr<SampleBank> bank;
    std::filesystem::path bankFolder;
    for (const auto& searchFolder : folders)
    {
        const auto candidate = searchFolder / row->bankFolder;
        std::error_code ec;
        if (!std::filesystem::exists (candidate / "instrument.txt", ec))
            continue;
        found = true;

        // The wanted bank may still be current, for example after a visit to a model that has no
        // bank. It is then reported as loaded without reading it again.
        if (currentBank.load() != nullptr && publishedModel.load() == model
            && candidate.string() == loadedFolder())
        {
            setStatus (model, BankStatus::loaded, currentBank.load(), {});
            return;
        }

        setStatus (model, BankStatus::loading, nullptr, {});
        std::string error;
        // An exception leaving the thread function would end the program, so it becomes an error
        // text and the search goes on with the next folder.
        try
        {
            bank = readInstrumentFile (candidate, error);
        }
        catch (const std::exception& e)
        {
            bank.reset();
            error = std::string ("banque illisible : ") + e.what();
        }
        if (bank != nullptr)
        {
            bankFolder = candidate;
            break;
        }
        // The error of the earliest folder is kept, and it is shown only if no later folder gives
        // a bank.
        if (firstError.empty())
            firstError = error;
    }

    if (!found)
        firstError = "banque absente : " + (primaryFolder / row->bankFolder / "instrument.txt").string();

    if (bank == nullptr)
    {
        setStatus (model, BankStatus::failed, nullptr, firstError);
        return;
    }

    {
        std::lock_guard<std::mutex> lock (statusLock);
        loaded = bankFolder.string();
    }
    // The raw pointer stays valid after the move, since only the unique_ptr changes place.
    // Ownership is settled before the audio thread can see the bank.
    auto* published = bank.get();
    ownedBanks.push_back (std::move (bank));
    // The model number reads -1 while the pointer is swapped, so the number and the bank on show
    // never belong to different models.
    publishedModel.exchange (-1);
    currentBank.exchange (published);
    publishedModel.exchange (model);
    setStatus (model, BankStatus::loaded, published, {});
    // The previous bank goes now if the audio thread has let it go; otherwise a later round of
    // runOnce frees it.
    freeStaleBanks();
}

void BankLoader::setStatus (int model, int state, const SampleBank* bank, const std::string& error)
{
    std::lock_guard<std::mutex> lock (statusLock);
    // Starts from an empty record so that no error or credit of the former model lingers. The
    // model row's name is a fallback that the bank's own name replaces.
    currentStatus = {};
    currentStatus.model = model;
    currentStatus.state = state;
    currentStatus.error = error;
    currentStatus.folder = primaryFolder.string();
    if (const auto* row = pianoModelAt (model))
        currentStatus.name = row->name;
    if (bank != nullptr)
    {
        currentStatus.name = bank->name;
        currentStatus.credit = bank->credit;
        currentStatus.licence = bank->licence;
        currentStatus.url = bank->url;
    }
}

void BankLoader::freeStaleBanks()
{
    auto stale = [this] (const std::unique_ptr<SampleBank>& bank)
    {
        const auto* b = bank.get();
        // These loads are sequentially consistent, as the announce-then-check protocol needs:
        // either the announcement is seen here, or the announcing thread sees that the bank is no
        // longer current.
        return b != currentBank.load() && b != inUseBank.load() && b != attachedBank.load();
    };
    // Destroying a bank joins its prefetch thread, so this may block for a moment; it must stay
    // off the audio thread.
    ownedBanks.erase (std::remove_if (ownedBanks.begin(), ownedBanks.end(), stale), ownedBanks.end());
}
} // namespace mv
