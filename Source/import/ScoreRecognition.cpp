#include "ScoreRecognition.h"

#include "i18n/Translation.h"

namespace mv
{
// No reading model is installed with the program yet: the driver that loads one answers here
// once it exists.
bool isScoreReadingAvailable() { return false; }

juce::String scoreImageWildcard()
{
    return "*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff;*.webp;*.heic;*.heif;*.pdf";
}

std::shared_ptr<ScoreImportJob> importScoreImageAsync (const juce::File&, ScoreImportDone done,
                                                       ScoreImportProgress, juce::Component*, bool)
{
    auto job = std::make_shared<ScoreImportJob>();
    // The result still arrives later, on the message thread, as the caller expects of any import.
    juce::MessageManager::callAsync (
        [done = std::move (done)]
        {
            ScoreImportResult result;
            result.error = i18n::translate ("La lecture des partitions n'est pas encore disponible.");
            if (done)
                done (result);
        });
    return job;
}
} // namespace mv
