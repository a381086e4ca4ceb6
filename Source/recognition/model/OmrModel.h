#pragma once

/** The score-reading model: an encoder that turns a system picture into features once, and a
    decoder that then emits one token at a time, fed each time with the token it emitted before
    and its own two recurrent states, until it emits token 0. Run through ONNX Runtime
    (OnnxRuntime.h).

    A model folder holds "zeus-encoder.onnx", "zeus-decoder.onnx" and "tokens.txt" (the
    vocabulary, OmrVocabulary.h). `load` checks that the two networks have the form the reading
    relies on, so a wrong file is refused with a message instead of failing on the first system.

    Threads: `load` and `readSystem` run on a recognition worker; the owner (the recognition
    driver's cache) lets one thread at a time use a model. `readSystem` changes nothing in the
    model and frees everything it made on every path, so a failed or cancelled reading leaves
    the model usable for the next system. */

#include "OrtApi.h"
#include "recognition/OmrSource.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mv
{
/** Beside the executable: "omr/zeus-grandstaff" (printed) or "omr/zeus-camera" (camera), below
    `omrModelRoot()`. */
juce::File omrModelFolder (OmrSource source);

/** The folder holding "omr": the executable's folder unless a test set another. Any thread. */
juce::File omrModelRoot();

/** An empty File puts the executable's folder back. Set it while no recognition runs. */
void setOmrModelRoot (const juce::File& root);

class OmrModel
{
public:
    /** The decoder never runs more steps than this for one system. */
    static constexpr int maxSteps = 700;

    /** Loads the model of `folder`, loading the runtime first when needed. Null with a
        translated message in `error` on failure; a failed load leaves nothing behind but the
        loaded runtime library. */
    static std::unique_ptr<OmrModel> load (const juce::File& folder, juce::String& error);

    /** Destroys a model: vocabulary and names, decoder, encoder, then the environment. */
    static void release (std::unique_ptr<OmrModel>& model);

    /** Reads one system picture. True with the emitted tokens in `tokens` (cleared on entry),
        separated by single blanks, words made only of white space left out; false with a
        translated message in `error`: "Import annulé." when `cancelled` (asked before every
        decoder step; may be empty) says so. */
    bool readSystem (const juce::Image& image, juce::String& tokens, juce::String& error,
                     const std::function<bool()>& cancelled) const;

    ~OmrModel();

    /** Owns one runtime object and releases it through its table slot. */
    template <typename Object, int releaseSlot>
    struct Owned
    {
        const ort::OrtApi* api = nullptr;
        Object* object = nullptr;

        Owned() = default;
        explicit Owned (const ort::OrtApi* a)
            : api (a)
        {
        }
        Owned (Owned&& other) noexcept
            : api (other.api)
            , object (std::exchange (other.object, nullptr))
        {
        }
        Owned& operator= (Owned&&) = delete;
        ~Owned()
        {
            if (object != nullptr)
                ort::slotOf<ort::fn::Release<Object>> (api, releaseSlot) (object);
        }
    };

    using Env = Owned<ort::OrtEnv, ort::slot::ReleaseEnv>;
    using Session = Owned<ort::OrtSession, ort::slot::ReleaseSession>;

    Env env;
    Session encoder;
    Session decoder;
    std::vector<std::string> encoderInputNames;
    std::vector<std::string> encoderOutputNames;
    std::vector<std::string> decoderInputNames;
    std::vector<std::string> decoderOutputNames;
    juce::StringArray vocabulary;
    std::int32_t stateSize = 0;

private:
    explicit OmrModel (const ort::OrtApi* api);
    void readTokens (const juce::Image& image, juce::StringArray& emitted, juce::String& error,
                     const std::function<bool()>& cancelled, bool& ok) const;

    const ort::OrtApi* api;

    JUCE_DECLARE_NON_COPYABLE (OmrModel)
};
} // namespace mv
