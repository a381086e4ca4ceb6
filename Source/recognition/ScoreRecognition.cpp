/*
 * Runs an import on a recognition worker and brings its outcome back to the message thread. The
 * worker only recognises; the cancel test, the review and the saving follow in a call posted once
 * the reading has returned. The caller, the worker and the posted calls share one job, whose
 * atomic flag is the way to cancel.
 */
#include "ScoreRecognition.h"

#include "i18n/Translation.h"
#include "recognition/model/OmrWorkers.h"
#include "recognition/review/ImportReview.h"

namespace mv
{
namespace
{
using ParentPointer = juce::Component::SafePointer<juce::Component>;

void deliver (const ScoreImportDone& done, const ScoreImportResult& result)
{
    if (done)
        done (result);
}

// `success` is the answer of the saving step, so a song that was recognised but could not be
// written ends as a failure with that step's message.
void deliverSaved (const ScoreImportDone& done, Song song, const juce::File& file, bool openInEditor)
{
    ScoreImportResult outcome;
    outcome.success =
        saveImportedSong (std::move (song), file, outcome.scoreFile, outcome.error, &outcome.warnings);
    outcome.openInEditor = openInEditor;
    deliver (done, outcome);
}

/** Back on the message thread once recognition has returned. */
void continueImport (const std::shared_ptr<ScoreImportJob>& job, const juce::File& file,
                     const ParentPointer& parent, bool review, const ScoreImportDone& done,
                     const std::shared_ptr<OmrResult>& recognised, bool recognisedOk,
                     const juce::String& recognitionError)
{
    ScoreImportResult outcome;
    // Asked again here: a cancel that came while the last system was read still wins.
    if (job->cancelled.load())
    {
        outcome.cancelled = true;
        outcome.error = i18n::translate ("Import annulé.");
        deliver (done, outcome);
        return;
    }
    // Comes after the cancel test because a reading that was stopped may return false as well, and
    // would otherwise be reported as a failure.
    if (!recognisedOk)
    {
        outcome.error = recognitionError;
        deliver (done, outcome);
        return;
    }
    if (!review)
    {
        deliverSaved (done, recognised->song, file, false);
        return;
    }

    // The result is moved into the review, so `recognised` must not be read after this call. The
    // parent may have been deleted during the reading; the pointer is then null.
    showImportReview (
        parent.getComponent(), std::move (*recognised),
        [done, file] (Song song) { deliverSaved (done, std::move (song), file, false); },
        [done]
        {
            ScoreImportResult cancelled;
            cancelled.cancelled = true;
            cancelled.error = i18n::translate ("Import annulé.");
            deliver (done, cancelled);
        },
        [done, file] (Song song) { deliverSaved (done, std::move (song), file, true); });
}
} // namespace

// The printed model alone decides, since it also stands in for a missing camera model.
bool isScoreReadingAvailable() { return isOmrModelInstalled (OmrSource::printed); }

std::shared_ptr<ScoreImportJob> importScoreImageAsync (const juce::File& file, ScoreImportDone done,
                                                       ScoreImportProgress progress, juce::Component* parent,
                                                       bool review)
{
    auto job = std::make_shared<ScoreImportJob>();
    // Watches the component without owning it; it is looked up again only in the posted call, on
    // the message thread.
    const ParentPointer parentPointer (parent);

    auto work = [job, file, parentPointer, review, done, progress]
    {
        // Shared, so that the posted call can take the result over after the worker's function has
        // ended, without copying it.
        auto recognised = std::make_shared<OmrResult>();
        juce::String error;
        const OmrProgress onProgress = [job, progress] (double fraction)
        {
            // Tested when a fraction is reported: after a cancel no new one is posted, though one
            // already posted may still arrive.
            if (progress == nullptr || job->cancelled.load())
                return;
            juce::MessageManager::callAsync ([progress, fraction] { progress ((float) fraction); });
        };
        const OmrCancelled cancelled = [job] { return job->cancelled.load(); };

        const bool ok = recogniseScoreFile (file, *recognised, error, onProgress, cancelled);
        juce::MessageManager::callAsync (
            [job, file, parentPointer, review, done, recognised, ok, error]
            { continueImport (job, file, parentPointer, review, done, recognised, ok, error); });
    };
    auto cancel = [job] { job->cancelled.store (true); };
    auto onError = [done] (const juce::String& what)
    {
        juce::MessageManager::callAsync (
            [done, what]
            {
                // `success` and `cancelled` keep their false defaults, which marks this outcome as
                // a failure whose message is to be shown.
                ScoreImportResult outcome;
                outcome.error =
                    i18n::translateWithArgs ("Erreur pendant la lecture de la partition : %1", { what });
                deliver (done, outcome);
            });
    };

    // The closures hold the job themselves, so it outlives a caller that drops the returned
    // pointer.
    startOmrWorker (std::move (work), std::move (cancel), std::move (onError));
    return job;
}
} // namespace mv
