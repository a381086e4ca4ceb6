#pragma once

/** The recognition workers: one thread per import and per reread, registered in a process-wide
    list so that the application's shutdown can stop and join them all before the main window
    goes, and the cache of loaded reading models they share.

    Lock order: `workersMutex` is held only to change the list, never while a worker is asked
    to stop, joined, or while `modelMutex` is taken; `modelMutex` is taken by a reading for its
    whole model phase (RecognitionDriver.h) and by shutdown only after every worker has been
    joined, so no reading can still hold a model when they are released.

    Threads: `startOmrWorker`, `reapOmrWorkers`, `cancelOmrWorkers` and `activeOmrWorkerCount`
    from any thread but a worker's own (a worker is never joined by itself); the message thread
    in practice. `shutdownOmrWorkers` from the application's shutdown step. */

#include "OmrModel.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mv
{
/** One registered worker. */
struct OmrWorker
{
    std::thread thread;
    /** Asks the worker's job to stop; called without any registry lock held. */
    std::function<void()> cancel;
    /** Set by the thread once its work has returned. */
    std::shared_ptr<std::atomic<bool>> done;
};

struct OmrWorkerRegistry
{
    /** Held by a reading from the model lookup to its last system. */
    std::mutex modelMutex;
    /** Indexed by OmrSource; empty until first used. */
    std::array<std::unique_ptr<OmrModel>, 2> models;
    std::mutex workersMutex;
    std::vector<OmrWorker> workers;

    /** At program exit: stops and joins workers started after the shutdown step too, then
        releases the models. */
    ~OmrWorkerRegistry();
};

/** The one registry of the process, made on first use. */
OmrWorkerRegistry& omrWorkerRegistry();

/** Starts a thread running `work` and registers it with `cancel`. An exception escaping `work`
    goes to `onError` (on the worker thread) as its text, "erreur inconnue" for one that is not
    a standard exception. Finished workers are reaped first. */
void startOmrWorker (std::function<void()> work, std::function<void()> cancel,
                     std::function<void (const juce::String&)> onError);

/** Joins and removes the workers whose work has returned. */
void reapOmrWorkers();

/** Asks every registered worker to stop, then joins and removes them all. */
void cancelOmrWorkers();

/** The application's shutdown step, before the main window is deleted: cancels and joins every
    worker, then releases the cached models. */
void shutdownOmrWorkers();

/** Reaps, then counts the registered workers. */
int activeOmrWorkerCount();
} // namespace mv
