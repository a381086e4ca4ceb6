#pragma once

/** The road from a PDF or photo to a song: page images (pages/PageSource.h), the grand-staff systems
    of each page (analysis/SystemDetection.h), tokens for each system from the cached reading model
    (model/OmrModel.h), one MusicXML score of every system read (model/TokensToMusicXml.h) and its song
    (the MusicXML reader).

    Every function answers true, or false with a translated message in `error`. `progress`
    receives fractions from 0 to 1 and `cancelled` answers true when the work must stop; either
    may be empty. Progress of one import: 5 % for the pages, (k + 1) × 0.05 / pages after page
    k; 0.05 once the systems are found; 0.05 + 0.95 × (i + 1) / n after system i was read.

    Threads: recognition workers only, never the message thread; several may run at once. Page
    loading and system finding take no lock. From the model lookup to the last system a reading
    holds the registry's `modelMutex` (model/OmrWorkers.h), so one reading at a time uses the models
    and a second import waits for the first to finish its model phase. */

#include "OmrResult.h"
#include "recognition/pages/PageOptions.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace mv
{
class OmrModel;

using OmrProgress = std::function<void (double fraction)>;
using OmrCancelled = std::function<bool()>;

/** Reads one system picture into tokens separated by single blanks: a loaded model's
    `readSystem`, or a test's stand-in. Same contract as `OmrModel::readSystem`. */
using SystemReader = std::function<bool (const juce::Image& image, juce::String& tokens, juce::String& error,
                                         const std::function<bool()>& cancelled)>;

/** Takes the place of the installed models, for tests that must run without them. While one is
    set, the driver asks it whether a model is installed and for the reader of a model, and
    tells it when shutdown releases the models. Set it while no recognition runs. */
struct OmrModelStandIn
{
    std::function<bool (OmrSource)> installed;
    /** An empty reader is a failed load, with the message in `error`. */
    std::function<SystemReader (OmrSource, juce::String& error)> load;
    std::function<void()> released;
};

/** Null puts the installed models back. Any thread. */
void setOmrModelStandIn (std::shared_ptr<const OmrModelStandIn> standIn);

/** The three model files are there as files ("zeus-encoder.onnx", "zeus-decoder.onnx",
    "tokens.txt", tested in that order) and ONNX Runtime loads. Any thread. */
bool isOmrModelInstalled (OmrSource source);

/** Reads a PDF or image file into `result` (reset first); true when a song was read. `title`
    is the song's fallback title. */
bool recogniseFile (const juce::File& file, const juce::String& title, OmrSource source, OmrResult& result,
                    juce::String& error, const OmrProgress& progress = {}, const OmrCancelled& cancelled = {},
                    const PageOptions& options = {});

/** The same for page images already in memory; no progress is reported for the pages. */
bool recognisePages (const std::vector<juce::Image>& pages, const juce::String& title, OmrSource source,
                     OmrResult& result, juce::String& error, const OmrProgress& progress = {},
                     const OmrCancelled& cancelled = {});

/** Loads the model (the camera model only when `source` is camera and it is installed, the
    printed one otherwise; the choice goes into `result.source`) and reads every system. */
bool readFoundSystems (const juce::String& title, OmrSource source, OmrResult& result, juce::String& error,
                       const OmrProgress& progress = {}, const OmrCancelled& cancelled = {});

/** Reads every system of `result` with `read`, each into its own tokens, error and song, then
    joins those read into `result.musicXml`, `stats` and `song`. A system the reader refuses
    keeps its message in `error` and the others go on, unless `cancelled` then answers true.
    The caller holds `modelMutex` when `read` uses a cached model. */
bool readSystemsWithModel (const SystemReader& read, OmrResult& result, const juce::String& title,
                           juce::String& error, const OmrProgress& progress = {},
                           const OmrCancelled& cancelled = {});

/** The cached model of a source (printed in place of a camera model that is missing), loaded
    on first use; null on failure, a later call trying again. The caller holds `modelMutex`. */
OmrModel* cachedOmrModel (OmrSource source, juce::String& error);

/** Takes `modelMutex`, then releases and empties both cached models (and tells a stand-in).
    Only once every worker has been joined: the shutdown step. */
void releaseOmrModels();

/** Reads the systems of `result` again with the model of `source`: on success `result` is
    replaced by the new reading, on failure it is left exactly as it was. */
bool rereadOmrResult (OmrResult& result, OmrSource source, const juce::String& title, juce::String& error,
                      const OmrProgress& progress = {}, const OmrCancelled& cancelled = {});

/** One song of the kept systems (nulls, unreadable and empty ones left out), in list order:
    "Aucun système lu." when none remains. */
bool songFromKeptSystems (const std::vector<const FoundSystem*>& kept, const juce::String& title, Song& song,
                          juce::String& error);
} // namespace mv
