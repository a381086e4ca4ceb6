/*
 * Loads the library index into a local object on a worker thread and publishes it, with its
 * outcome, through one atomic flag set last.
 */
#include "LibraryLoader.h"

namespace mv
{
LibraryLoader::LibraryLoader (const juce::File& libraryFolder)
    : juce::Thread ("Chargement de la bibliotheque")
    , folder (libraryFolder)
{
}

LibraryLoader::~LibraryLoader() { stopThread (-1); }

void LibraryLoader::run()
{
    Library read;
    juce::String message;
    ok = Library::load (folder, read, message);
    error = ok ? juce::String() : message;
    if (ok)
        result = std::move (read);
    done.store (true, std::memory_order_release);
}
} // namespace mv
