/*
 * Opens the ONNX Runtime library beside the executable and publishes its function table through
 * one atomic pointer. The first successful load stores the pointer; later calls and the two query
 * functions only read it. Opening a given library is a separate step that leaves this pointer
 * alone, so a failed attempt leaves it null. Status checking turns the runtime's error objects
 * into C++ exceptions.
 */
#include "OnnxRuntime.h"

#include "core/CheckedUtf8.h"
#include "i18n/Translation.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace mv
{
namespace
{
std::mutex runtimeMutex;
std::atomic<const ort::OrtApi*> runtimeApi{ nullptr };
} // namespace

juce::File onnxRuntimeLibraryFile()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("libonnxruntime.so.1");
}

bool isOnnxRuntimeLoaded() noexcept { return runtimeApi.load (std::memory_order_acquire) != nullptr; }

const ort::OrtApi* onnxRuntimeApi() noexcept { return runtimeApi.load (std::memory_order_acquire); }

bool loadOnnxRuntime (juce::String& error)
{
    if (isOnnxRuntimeLoaded())
        return true;

    const std::lock_guard lock (runtimeMutex);
    // Asked again under the lock: another thread may have finished loading while this one waited
    // for the mutex.
    if (isOnnxRuntimeLoaded())
        return true;

    const ort::OrtApi* api = nullptr;
    if (!openOnnxRuntimeLibrary (onnxRuntimeLibraryFile(), error, api))
        return false;
    // The release store pairs with the acquire loads above, so a thread that sees the pointer also
    // sees the loading that came before it.
    runtimeApi.store (api, std::memory_order_release);
    return true;
}

bool openOnnxRuntimeLibrary (const juce::File& library, juce::String& error, const ort::OrtApi*& api)
{
    api = nullptr;
    const auto path = library.getFullPathName();
    if (!library.existsAsFile())
    {
        error = i18n::translateWithArgs ("Bibliothèque ONNX Runtime introuvable : %1", { path });
        return false;
    }

    // RTLD_LOCAL keeps the runtime's symbols out of the global namespace; the absolute path
    // keeps the system's search path out of the choice.
    void* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = i18n::translateWithArgs ("Bibliothèque ONNX Runtime illisible : %1", { path });
        return false;
    }

    juce::String version = "?";
    if (auto getBase = reinterpret_cast<ort::GetApiBaseFunction> (dlsym (handle, "OrtGetApiBase")))
    {
        if (const auto* base = getBase())
        {
            if (base->GetApi != nullptr)
                api = base->GetApi (ort::apiVersion);
            // The handle is deliberately not closed here, because the table and the functions it
            // points to live inside the library.
            if (api != nullptr)
                return true;
            // The text belongs to the library, so it is copied, up to 256 bytes, before dlclose
            // unmaps it.
            if (const char* text = base->GetVersionString != nullptr ? base->GetVersionString() : nullptr)
                version = stringFromUtf8 (std::string_view (text, ::strnlen (text, 256)));
        }
    }

    dlclose (handle);
    error = i18n::translateWithArgs (
        "ONNX Runtime %1 trop ancien ou illisible (%2) : version 1.23 ou plus récente attendue.",
        { version, path });
    return false;
}

void ort::check (const OrtApi* api, OrtStatus* status)
{
    if (status == nullptr)
        return;
    // The message is owned by the status, so it must be copied before the release; the release in
    // turn comes before the throw, which would otherwise leak the status.
    const char* text = slotOf<fn::GetErrorMessage> (api, slot::GetErrorMessage) (status);
    std::string message = text != nullptr ? std::string (text) : std::string();
    slotOf<fn::Release<OrtStatus>> (api, slot::ReleaseStatus) (status);
    throw Failure (message);
}
} // namespace mv
