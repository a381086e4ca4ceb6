#pragma once

/** The adding thread "Ajout de partitions": copies the chosen items into the learner's folder
    away from the message thread, on a copy of the library of its own, and raises `done` last.

    The message thread talks to it only through three atomics: it sets `cancelRequested`, and
    reads `examined` (progress) and `done`. It reads `result`, `notes` and `libraryCopy` only
    after it has seen `done` and stopped the thread. The thread checks the cancel flag before
    every item and every folder entry, so it never needs killing: destruction waits for it
    without a time limit.

    A browser closed during an add hands its job to DetachedAdd, which keeps it until the next
    browser takes it over or the program ends.
*/

#include "Library.h"
#include "ScoreAdding.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace mv
{
class AddJob : public juce::Thread
{
public:
    /** Copies the library and its learner's folder; the thread is not started. Message thread. */
    AddJob (const Library& library, juce::Array<juce::URL> items);

    /** Cancels, waits for the thread without a time limit and deletes the temporary folders.
        Message thread. */
    ~AddJob() override;

    void run() override;

    const juce::File userFolder;
    const juce::Array<juce::URL> items;
    std::atomic<bool> cancelRequested{ false };
    std::atomic<bool> done{ false };
    std::atomic<int> examined{ 0 };
    AddResult result;
    Library libraryCopy;
    juce::StringArray notes;  ///< extra lines shown after the outcome (an import's warnings)
    juce::File importFolder;  ///< an import's temporary folder, deleted with the job; may be empty
    juce::File stagingFolder; ///< where items that are not local files are fetched; may be invalid

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddJob)
};

/** Keeps the job of a closed browser alive until a browser takes it or the program ends. At
    most one exists. Message thread only. */
struct DetachedAdd : juce::DeletedAtShutdown
{
    explicit DetachedAdd (std::unique_ptr<AddJob> jobToKeep);
    ~DetachedAdd() override;

    std::unique_ptr<AddJob> job;

    /** The one holder, or null. */
    static DetachedAdd* instance;

    /** Asks job to stop and hands it to a new holder, deleting (and so waiting for) the job of
        a holder that still exists first. */
    static void hold (std::unique_ptr<AddJob> job);

    /** Takes the held job out and deletes its holder; null when none. */
    static std::unique_ptr<AddJob> take();

    JUCE_DECLARE_NON_COPYABLE (DetachedAdd)
};
} // namespace mv
