#pragma once

/** Loading the ONNX Runtime library that runs the score-reading model.

    The CPU runtime is a shared library beside the executable ("libonnxruntime.so.1"), loaded
    on first use by its absolute path, never through the system's search path, so that no other
    copy on the machine is picked up. It stays loaded until the process ends, and its function
    table, once obtained, never changes.

    Threads: `loadOnnxRuntime` may be called from any thread; only the loading itself holds the
    runtime mutex, so two workers loading at once load the library once. `isOnnxRuntimeLoaded`
    and `onnxRuntimeApi` never wait: the message thread asks them while a worker may be loading
    a model. */

#include "OrtApi.h"

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace mv
{
/** The runtime library beside the executable. */
juce::File onnxRuntimeLibraryFile();

/** True when the runtime's table is available, loading the library on first use. False with a
    translated message in `error` otherwise (the library missing, unreadable or too old); a
    later call tries again. */
bool loadOnnxRuntime (juce::String& error);

/** True once `loadOnnxRuntime` has succeeded; never waits. */
bool isOnnxRuntimeLoaded() noexcept;

/** The runtime's table, or null until loaded; never waits. */
const ort::OrtApi* onnxRuntimeApi() noexcept;

/** Loads `library` and asks it for the table of version 23. On success `api` is set and the
    library stays loaded; on failure `error` holds "Bibliothèque ONNX Runtime introuvable : %1",
    "Bibliothèque ONNX Runtime illisible : %1" or "ONNX Runtime %1 trop ancien ou illisible
    (%2) : version 1.23 ou plus récente attendue." (the library's own version string, "?" when
    it has none) and the library is unloaded again. Any thread; no shared state. */
bool openOnnxRuntimeLibrary (const juce::File& library, juce::String& error, const ort::OrtApi*& api);

namespace ort
{
/** A failing status of the runtime, carrying its message (UTF-8). */
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** Does nothing for a null status; otherwise releases it and throws its message. */
void check (const OrtApi* api, OrtStatus* status);
} // namespace ort
} // namespace mv
