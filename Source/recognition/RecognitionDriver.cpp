#include "RecognitionDriver.h"

#include "formats/MusicXmlReader.h"
#include "i18n/Translation.h"
#include "recognition/analysis/PageNormalisation.h"
#include "recognition/analysis/SystemDetection.h"
#include "recognition/model/OmrModel.h"
#include "recognition/model/OmrWorkers.h"
#include "recognition/model/OnnxRuntime.h"
#include "recognition/model/TokensToMusicXml.h"
#include "recognition/pages/PageSource.h"

#include <algorithm>
#include <mutex>

namespace mv
{
namespace
{
/** Height of the system pictures kept in a result: the model reads them at 192 rows, and the
    review shows them at most 160 high. */
constexpr int systemPictureHeight = 384;

// Has its own mutex, apart from modelMutex, because the slot is also read while modelMutex is
// held, for instance in modelReader.
struct StandInSlot
{
    std::mutex mutex;
    std::shared_ptr<const OmrModelStandIn> standIn;
};

StandInSlot& standInSlot()
{
    static StandInSlot slot;
    return slot;
}

std::shared_ptr<const OmrModelStandIn> currentStandIn()
{
    auto& slot = standInSlot();
    const std::lock_guard lock (slot.mutex);
    return slot.standIn;
}

bool asksToStop (const OmrCancelled& cancelled) { return cancelled != nullptr && cancelled(); }

void report (const OmrProgress& progress, double fraction)
{
    if (progress != nullptr)
        progress (fraction);
}

/** The reader of a source's model: the stand-in's, or the cached model's. The caller holds
    `modelMutex`, which also guards every use of the cached model through the reader. */
SystemReader modelReader (OmrSource source, juce::String& error)
{
    if (const auto standIn = currentStandIn())
        return standIn->load != nullptr ? standIn->load (source, error) : SystemReader();

    auto* model = cachedOmrModel (source, error);
    if (model == nullptr)
        return {};
    // The reader keeps a bare pointer into the cache, so it must not outlive the caller's lock:
    // releaseOmrModels frees the models under the same mutex.
    return [model] (const juce::Image& image, juce::String& tokens, juce::String& message,
                    const std::function<bool()>& cancelled)
    { return model->readSystem (image, tokens, message, cancelled); };
}
} // namespace

void setOmrModelStandIn (std::shared_ptr<const OmrModelStandIn> standIn)
{
    auto& slot = standInSlot();
    const std::lock_guard lock (slot.mutex);
    slot.standIn = std::move (standIn);
}

void OmrResult::addPage (const juce::Image& page, int pageIndex, PageWorkspace& workspace)
{
    // Systems are appended in the order the analysis gives them, and later joined in that order,
    // so pages must be added in sequence.
    auto analysis = findSystemsOnPage (page, workspace);
    for (auto& crop : analysis.systems)
    {
        FoundSystem system;
        system.page = pageIndex;
        system.area = crop.rect;
        system.image = scaleToHeight (crop.image, systemPictureHeight);
        systems.push_back (std::move (system));
    }
}

bool isOmrModelInstalled (OmrSource source)
{
    if (const auto standIn = currentStandIn())
        return standIn->installed != nullptr && standIn->installed (source);

    const auto folder = omrModelFolder (source);
    for (const char* name : { "zeus-encoder.onnx", "zeus-decoder.onnx", "tokens.txt" })
        if (!folder.getChildFile (name).existsAsFile())
            return false;
    // The runtime is tried only after the three files were found; its message is dropped because
    // this function only answers yes or no.
    juce::String ignored;
    return loadOnnxRuntime (ignored);
}

bool recogniseFile (const juce::File& file, const juce::String& title, OmrSource source, OmrResult& result,
                    juce::String& error, const OmrProgress& progress, const OmrCancelled& cancelled,
                    const PageOptions& options)
{
    result = OmrResult();
    PageWorkspace workspace;
    const auto onPage = [&] (const juce::Image& page, int index, int count)
    {
        result.addPage (page, index, workspace);
        // Finding systems takes the first 5 per cent: after the second of 4 pages this reports 2 *
        // 0.05 / 4 = 0.025. The max avoids a division by zero.
        report (progress, (index + 1) * 0.05 / std::max (count, 1));
        return !asksToStop (cancelled);
    };

    if (!forEachPage (file, onPage, error, options, cancelled, &result.pageNotes))
    {
        // The loader gives no message when it stopped because it was asked to.
        if (error.isEmpty())
            error = i18n::translate ("Import annulé.");
        return false;
    }
    return readFoundSystems (title, source, result, error, progress, cancelled);
}

bool recognisePages (const std::vector<juce::Image>& pages, const juce::String& title, OmrSource source,
                     OmrResult& result, juce::String& error, const OmrProgress& progress,
                     const OmrCancelled& cancelled)
{
    result = OmrResult();
    if (pages.empty())
    {
        error = i18n::translate ("Aucune page à reconnaître.");
        return false;
    }

    PageWorkspace workspace;
    for (size_t index = 0; index < pages.size(); ++index)
    {
        if (asksToStop (cancelled))
        {
            error = i18n::translate ("Import annulé.");
            return false;
        }
        result.addPage (pages[index], (int) index, workspace);
    }
    return readFoundSystems (title, source, result, error, progress, cancelled);
}

bool readFoundSystems (const juce::String& title, OmrSource source, OmrResult& result, juce::String& error,
                       const OmrProgress& progress, const OmrCancelled& cancelled)
{
    // Tested before the lock is taken, so a score without systems neither waits for a running
    // recognition nor loads a model.
    if (result.systems.empty())
    {
        error =
            i18n::translate ("Aucune portée de piano trouvée. Il faut une partition imprimée, à deux portées "
                             "(clé de sol et clé de fa), bien éclairée et prise de face.");
        return false;
    }
    report (progress, 0.05);

    // Held until the function returns, so recognitions on other threads wait for this one to
    // finish reading.
    const std::lock_guard lock (omrWorkerRegistry().modelMutex);
    result.source = source == OmrSource::camera && isOmrModelInstalled (OmrSource::camera)
                        ? OmrSource::camera
                        : OmrSource::printed;
    const auto read = modelReader (result.source, error);
    if (read == nullptr)
        return false;

    // The model fills the remaining 95 per cent: half of the systems read reports 0.05 + 0.95 *
    // 0.5 = 0.525.
    const OmrProgress modelPhase = [&progress] (double fraction)
    { report (progress, 0.05 + 0.95 * fraction); };
    return readSystemsWithModel (read, result, title, error, modelPhase, cancelled);
}

// Reads each system alone first, then converts the tokens of the good ones again as a single
// score. It takes no lock itself: a caller using the cached model must hold modelMutex throughout.
bool readSystemsWithModel (const SystemReader& read, OmrResult& result, const juce::String& title,
                           juce::String& error, const OmrProgress& progress, const OmrCancelled& cancelled)
{
    const auto count = result.systems.size();
    const std::function<bool()> stop = [&cancelled] { return asksToStop (cancelled); };
    for (size_t i = 0; i < count; ++i)
    {
        // Cleared first, so that a system which fails this time keeps nothing from an earlier
        // reading.
        auto& system = result.systems[i];
        system.tokens.clear();
        system.error.clear();
        system.song = Song();

        if (!read (system.image, system.tokens, system.error, stop))
        {
            // The reader returns false both for a stop and for a failure. A stop ends the whole
            // reading; a failure stays in the system's own error and the next system is read.
            if (asksToStop (cancelled))
            {
                error = system.error;
                return false;
            }
            continue;
        }

        // A system read as nothing is simply left out; it is not an error of its own.
        if (system.tokens.isNotEmpty())
        {
            const auto xml = tokensToMusicXml (juce::StringArray (system.tokens), {});
            // A local message, so that one system's unreadable score does not become the error of
            // the whole reading. Set as the system's error, it also keeps its tokens out of the
            // joined score below.
            juce::String readingError;
            if (!score::readMusicXmlText (xml, title, system.song, readingError))
                system.error = readingError;
        }
        report (progress, double (i + 1) / double (count));
    }

    juce::StringArray readTokens;
    // If one of three systems failed, the score is joined from the other two, without a gap for
    // the missing one.
    for (const auto& system : result.systems)
        if (system.error.isEmpty() && system.tokens.isNotEmpty())
            readTokens.add (system.tokens);
    if (readTokens.isEmpty())
    {
        error = i18n::translate ("Aucun système n'a pu être lu.");
        return false;
    }

    result.stats = {};
    // The joined score comes from the tokens, not from the songs of the systems, and only this
    // conversion is counted in the stats.
    result.musicXml = tokensToMusicXml (readTokens, title, &result.stats);
    if (!score::readMusicXmlText (result.musicXml, title, result.song, error))
        return false;
    // The given title fills in only when the reader left none.
    if (result.song.title.isEmpty())
        result.song.title = title;
    return true;
}

// Loads a model on first use and keeps it in the registry. The slot is read and written without
// locking, so the caller must hold modelMutex. If loading gives null the slot stays empty, and the
// next call tries again.
OmrModel* cachedOmrModel (OmrSource source, juce::String& error)
{
    if (source == OmrSource::camera && !isOmrModelInstalled (OmrSource::camera))
        source = OmrSource::printed;

    auto& slot = omrWorkerRegistry().models[(size_t) source];
    if (slot == nullptr)
        slot = OmrModel::load (omrModelFolder (source), error);
    return slot.get();
}

void releaseOmrModels()
{
    auto& registry = omrWorkerRegistry();
    // Waits for a recognition in progress, whose reader still points at one of these models.
    const std::lock_guard lock (registry.modelMutex);
    for (auto& model : registry.models)
        if (model != nullptr)
            OmrModel::release (model);
    if (const auto standIn = currentStandIn(); standIn != nullptr && standIn->released != nullptr)
        standIn->released();
}

bool rereadOmrResult (OmrResult& result, OmrSource source, const juce::String& title, juce::String& error,
                      const OmrProgress& progress, const OmrCancelled& cancelled)
{
    // Unlike a first import, a second reading does not fall back to the printed model: the caller
    // asked for this one by name.
    if (!isOmrModelInstalled (source))
    {
        error = source == OmrSource::camera ? i18n::translate ("Le modèle « photo » n'est pas installé.")
                                            : i18n::translate ("Le modèle « imprimé » n'est pas installé.");
        return false;
    }

    const std::lock_guard lock (omrWorkerRegistry().modelMutex);
    const auto read = modelReader (source, error);
    if (read == nullptr)
        return false;

    // Built apart and moved over the old result only on success, so a failure or a stop leaves the
    // former reading as it was.
    OmrResult fresh;
    fresh.source = source;
    fresh.systems.reserve (result.systems.size());
    for (const auto& old : result.systems)
    {
        FoundSystem system;
        system.page = old.page;
        system.area = old.area;
        // JUCE images share their pixels when copied, so this costs little memory.
        system.image = old.image;
        fresh.systems.push_back (std::move (system));
    }

    if (!readSystemsWithModel (read, fresh, title, error, progress, cancelled))
        return false;
    result = std::move (fresh);
    return true;
}

// Joins a chosen subset without any model or lock, since the tokens are already there. The song
// follows the order of the list; null entries and systems with an error or no tokens are passed
// over.
bool songFromKeptSystems (const std::vector<const FoundSystem*>& kept, const juce::String& title, Song& song,
                          juce::String& error)
{
    juce::StringArray tokens;
    for (const auto* system : kept)
        if (system != nullptr && system->error.isEmpty() && system->tokens.isNotEmpty())
            tokens.add (system->tokens);
    if (tokens.isEmpty())
    {
        error = i18n::translate ("Aucun système lu.");
        return false;
    }
    return score::readMusicXmlText (tokensToMusicXml (tokens, title), title, song, error);
}
} // namespace mv
