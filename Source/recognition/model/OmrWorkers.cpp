/*
 * Runs recognition jobs on their own threads and keeps a handle to each in one registry, which
 * also owns the cached models. A job's thread raises its `done` flag last, and that flag lets a
 * later start or count move it out of the list and join it. Stopping takes the whole list at once,
 * asks each job to stop and waits for all of them. Models are released only after that wait.
 */
#include "OmrWorkers.h"

#include "core/CheckedUtf8.h"
#include "i18n/Translation.h"
#include "recognition/RecognitionDriver.h"

#include <exception>

namespace mv
{
namespace
{
void releaseModels (OmrWorkerRegistry& registry)
{
    for (auto& model : registry.models)
        if (model != nullptr)
            OmrModel::release (model);
}

// A std::thread destroyed while still joinable ends the process, so the lists pass through here
// before they go out of scope.
void joinAll (std::vector<OmrWorker>& workers)
{
    for (auto& worker : workers)
        if (worker.thread.joinable())
            worker.thread.join();
}
} // namespace

OmrWorkerRegistry::~OmrWorkerRegistry()
{
    cancelOmrWorkers();
    workers.clear();
    const std::lock_guard lock (modelMutex);
    releaseModels (*this);
}

OmrWorkerRegistry& omrWorkerRegistry()
{
    static OmrWorkerRegistry registry;
    return registry;
}

void startOmrWorker (std::function<void()> work, std::function<void()> cancel,
                     std::function<void (const juce::String&)> onError)
{
    reapOmrWorkers();

    // The flag is shared because the thread writes it while the registry entry holding it may be
    // moved between lists.
    auto done = std::make_shared<std::atomic<bool>> (false);
    std::thread thread (
        [work = std::move (work), onError = std::move (onError), done]
        {
            try
            {
                work();
            }
            catch (const std::exception& failure)
            {
                if (onError)
                    onError (stringFromUtf8 (std::string_view (failure.what())));
            }
            catch (...)
            {
                if (onError)
                    onError (i18n::translate ("erreur inconnue"));
            }
            done->store (true);
        });

    auto& registry = omrWorkerRegistry();
    const std::lock_guard lock (registry.workersMutex);
    registry.workers.push_back ({ std::move (thread), std::move (cancel), std::move (done) });
}

void reapOmrWorkers()
{
    auto& registry = omrWorkerRegistry();
    std::vector<OmrWorker> finished;
    {
        const std::lock_guard lock (registry.workersMutex);
        auto& workers = registry.workers;
        std::vector<OmrWorker> running;
        // The flag is read once per worker, so each lands in exactly one list; one that finishes
        // just afterwards waits for the next reap.
        for (auto& worker : workers)
            (worker.done->load() ? finished : running).push_back (std::move (worker));
        workers = std::move (running);
    }
    // Joined outside the lock, so a finishing worker never waits for it.
    joinAll (finished);
}

void cancelOmrWorkers()
{
    auto& registry = omrWorkerRegistry();
    std::vector<OmrWorker> all;
    {
        const std::lock_guard lock (registry.workersMutex);
        // Swapping leaves the registry empty, so a second caller cannot join the same threads.
        all.swap (registry.workers);
    }
    // All are asked before the first join, so they wind down side by side instead of one after
    // another.
    for (auto& worker : all)
        if (worker.cancel)
            worker.cancel();
    joinAll (all);
}

void shutdownOmrWorkers()
{
    cancelOmrWorkers();
    releaseOmrModels();
}

int activeOmrWorkerCount()
{
    reapOmrWorkers();
    auto& registry = omrWorkerRegistry();
    const std::lock_guard lock (registry.workersMutex);
    return (int) registry.workers.size();
}
} // namespace mv
