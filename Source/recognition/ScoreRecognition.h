#pragma once

/** What the rest of the program asks of score recognition: whether it can read a printed score,
    which files it reads, and the start of an import of a photo, scan or PDF.

    The reading models are not shipped with the program: until "omr/zeus-grandstaff" stands
    beside the executable nothing can read a printed score, the library browser keeps its import
    command hidden, and an import started anyway ends with a message naming the missing file.

    An import runs on a recognition worker of its own (model/OmrWorkers.h); its progress and its one
    result come back to the message thread through posted calls. The application's shutdown
    step stops and joins every worker (`shutdownOmrWorkers`).
*/

#include "ScoreImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace mv
{
/** The shared state of one running import. Set `cancelled` to stop it: the import then ends
    with a cancelled result whatever the recognition gave. */
struct ScoreImportJob
{
    std::atomic<bool> cancelled{ false };
};

/** The outcome of an import, delivered once on the message thread. */
struct ScoreImportResult
{
    bool success = false;
    bool cancelled = false;     ///< stopped by the learner or the caller: no message wanted
    juce::File scoreFile;       ///< the written score, in a folder of its own inside the " import" folder
    juce::String error;         ///< translated, on failure
    juce::StringArray warnings; ///< to show with the outcome
    bool openInEditor = false;  ///< the learner chose "Corriger dans l'éditeur" in the review
};

using ScoreImportDone = std::function<void (const ScoreImportResult&)>;
using ScoreImportProgress = std::function<void (float fraction)>;

/** True when the reading model for printed scores is installed. Any thread. */
bool isScoreReadingAvailable();

/** Starts recognising file on a worker thread and returns at once. progress receives fractions
    from 0 to 1 and done the result exactly once, both on the message thread. With review the
    learner checks the systems found before the score is written; without it the recognised
    song is written at once. parent (may be null) is the component the review is centred on.
    Message thread. */
std::shared_ptr<ScoreImportJob> importScoreImageAsync (const juce::File& file, ScoreImportDone done,
                                                       ScoreImportProgress progress, juce::Component* parent,
                                                       bool review);
} // namespace mv
