#pragma once

/** What the rest of the program asks of score recognition: whether it can read a printed score,
    which files it reads, and the start of an import of a photo, scan or PDF.

    The recognition driver lives beside this header; until its reading models ship, nothing can
    read a printed score, the library browser keeps its import command hidden, and an import
    that is started anyway ends at once with a failure that says so.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace mv
{
/** The shared state of one running import. Set `cancelled` to stop it. */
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

/** File-chooser patterns of the images and PDF files recognition reads. Any thread. */
juce::String scoreImageWildcard();

/** Starts recognising file on a worker thread and returns at once. progress receives fractions
    from 0 to 1 and done the result exactly once, both on the message thread. With review the
    learner checks the systems found before the score is written. Message thread. */
std::shared_ptr<ScoreImportJob> importScoreImageAsync (const juce::File& file, ScoreImportDone done,
                                                       ScoreImportProgress progress, juce::Component* parent,
                                                       bool review);
} // namespace mv
