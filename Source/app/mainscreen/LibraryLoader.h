#pragma once

/** Reads the shipped library index on a thread of its own, so that the main screen stays
    responsive while a large "library.json" is parsed.

    One loader serves one read: the main screen creates it for the library folder, starts it,
    polls isDone() from its tick and then takes result, ok and error. run() touches only the
    loader's own members and the library it builds; it sets `done` last, with release ordering,
    and the screen reads it with acquire ordering, so everything written before is visible once
    the flag is seen.

    The read does not watch for an exit request: it ends by itself, and the destructor waits for
    it without a time limit (a thread killed after a timeout could leave the library half built).
*/

#include "library/Library.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace mv
{
class LibraryLoader : public juce::Thread
{
public:
    /** A thread named "Chargement de la bibliotheque" for this library folder; not started. */
    explicit LibraryLoader (const juce::File& libraryFolder);

    /** Waits for a running read to finish. */
    ~LibraryLoader() override;

    /** The loader's thread: Library::load, then the result, then `done`. */
    void run() override;

    /** True once the result may be read. Any thread. */
    bool isDone() const noexcept { return done.load (std::memory_order_acquire); }

    // Read on the message thread only after isDone() returned true.
    const juce::File folder;
    Library result;     ///< empty unless the read succeeded
    bool ok = false;    ///< the index was read
    juce::String error; ///< the reader's translated message when it failed

private:
    std::atomic<bool> done{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryLoader)
};
} // namespace mv
