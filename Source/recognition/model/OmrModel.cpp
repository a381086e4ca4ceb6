/*
 * Runs a two-part ONNX model that turns the picture of one system into a line of text tokens.
 * Loading checks the three model files, opens an encoder and a decoder session, and compares their
 * inputs, outputs and shapes with the word list, so that reading can rely on fixed positions and
 * sizes. Reading runs the encoder once, then the decoder step by step, feeding each chosen word
 * and the two state vectors back in. Failures inside the runtime calls travel as exceptions as far
 * as the two public entry points, which turn them into translated messages. The model root folder
 * is the one piece of global state, guarded by a mutex.
 */
#include "OmrModel.h"

#include "OmrVocabulary.h"
#include "OnnxRuntime.h"
#include "SystemTensor.h"
#include "core/CheckedUtf8.h"
#include "i18n/Translation.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace mv
{
using namespace ort;

namespace
{
using SessionOptions = OmrModel::Owned<OrtSessionOptions, slot::ReleaseSessionOptions>;
using TypeInfo = OmrModel::Owned<OrtTypeInfo, slot::ReleaseTypeInfo>;
using ShapeInfo = OmrModel::Owned<OrtTensorTypeAndShapeInfo, slot::ReleaseTensorTypeAndShapeInfo>;
using MemoryInfo = OmrModel::Owned<OrtMemoryInfo, slot::ReleaseMemoryInfo>;
using Value = OmrModel::Owned<OrtValue, slot::ReleaseValue>;

/** The runtime's threads for the operators of one model file: one per physical core, at most
    8. Left to itself the runtime starts a pool sized for every logical core even on 2 cores. */
int operatorThreads() { return std::clamp (juce::SystemStats::getNumPhysicalCpus(), 1, 8); }

// The names of a session's inputs or outputs, in the model's own order, which matters because
// tensors are later matched to them by position. At most 64 are read; a larger count gives a list
// of 65 entries.
std::vector<std::string> sessionNames (const OrtApi* api, const OrtSession* session, bool inputs)
{
    std::size_t count = 0;
    check (api, slotOf<fn::SessionGetCount> (api, inputs ? slot::SessionGetInputCount
                                                         : slot::SessionGetOutputCount) (session, &count));
    OrtAllocator* allocator = nullptr;
    check (api, slotOf<fn::GetAllocatorWithDefaultOptions> (api, slot::GetAllocatorWithDefaultOptions) (
                    &allocator));

    // A name is allocated by the runtime's default allocator and has to go back to that same
    // allocator, so both functions are fetched before the loop.
    const auto getName =
        slotOf<fn::SessionGetName> (api, inputs ? slot::SessionGetInputName : slot::SessionGetOutputName);
    const auto freeName = slotOf<fn::AllocatorFree> (api, slot::AllocatorFree);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count && i < 64; ++i)
    {
        char* name = nullptr;
        check (api, getName (session, i, allocator, &name));
        std::string copy;
        // Building the string can throw for lack of memory, and nothing owns the raw name yet, so
        // it is given back before the exception goes on.
        try
        {
            copy = name != nullptr ? std::string (name) : std::string();
        }
        catch (...)
        {
            freeName (allocator, name);
            throw;
        }
        // Freeing cannot fail for the default allocator; its status is released all the same.
        check (api, freeName (allocator, name));
        names.push_back (std::move (copy));
    }
    if (count > 64)
        names.resize (65); // more than any model of ours has: refused by the caller's count check
    return names;
}

/** The declared dimensions of one decoder input or output; empty when it is not a tensor. */
std::vector<std::int64_t> declaredShape (const OrtApi* api, const OrtSession* session, bool input,
                                         std::size_t index)
{
    TypeInfo info (api);
    check (api, slotOf<fn::SessionGetTypeInfo> (api, input ? slot::SessionGetInputTypeInfo
                                                           : slot::SessionGetOutputTypeInfo) (session, index,
                                                                                              &info.object));
    // Borrowed from `info`, so it is not released here and must not be used once `info` is gone.
    const OrtTensorTypeAndShapeInfo* tensor = nullptr;
    check (api,
           slotOf<fn::CastTypeInfoToTensorInfo> (api, slot::CastTypeInfoToTensorInfo) (info.object, &tensor));
    // Sequences and maps come out here; the empty shape then fails the caller's test for two
    // dimensions.
    if (tensor == nullptr)
        return {};
    std::size_t count = 0;
    check (api, slotOf<fn::GetDimensionsCount> (api, slot::GetDimensionsCount) (tensor, &count));
    // The buffer is capped before the count is tested, so an enormous count never causes an
    // enormous allocation.
    std::vector<std::int64_t> dimensions (std::min<std::size_t> (count, 16));
    if (count > 16)
        return std::vector<std::int64_t> (17, 0); // an absurd shape, refused like any other
    check (api, slotOf<fn::GetDimensions> (api, slot::GetDimensions) (tensor, dimensions.data(),
                                                                      dimensions.size()));
    return dimensions;
}

// The pointers look into the strings of `names`, so that list must stay alive and unchanged while
// they are in use. The callers pass the model's own lists, which are filled once in `load`.
std::vector<const char*> pointersTo (const std::vector<std::string>& names)
{
    std::vector<const char*> pointers;
    for (const auto& name : names)
        pointers.push_back (name.c_str());
    return pointers;
}

/** A tensor over a buffer the caller keeps alive while the value lives. */
Value tensorOver (const OrtApi* api, const MemoryInfo& memory, void* data, std::size_t bytes,
                  std::initializer_list<std::int64_t> shape, int elementType)
{
    // `bytes` is a size in bytes, not in elements: a state of 512 floats is passed as 2048 with
    // the shape { 1, 512 }.
    Value value (api);
    const std::vector<std::int64_t> dimensions (shape);
    check (api,
           slotOf<fn::CreateTensorWithDataAsOrtValue> (api, slot::CreateTensorWithDataAsOrtValue) (
               memory.object, data, bytes, dimensions.data(), dimensions.size(), elementType, &value.object));
    return value;
}

/** Element count and type of an output the runtime made. */
std::pair<std::size_t, int> sizeAndType (const OrtApi* api, const Value& value)
{
    ShapeInfo info (api);
    check (api,
           slotOf<fn::GetTensorTypeAndShape> (api, slot::GetTensorTypeAndShape) (value.object, &info.object));
    std::size_t count = 0;
    int type = 0;
    check (api, slotOf<fn::GetTensorShapeElementCount> (api, slot::GetTensorShapeElementCount) (info.object,
                                                                                                &count));
    check (api, slotOf<fn::GetTensorElementType> (api, slot::GetTensorElementType) (info.object, &type));
    return { count, type };
}

// The values stay in the tensor's own memory, so the pointer dies with `value`. The element type
// is not looked at here: callers compare `sizeAndType` first.
const float* floatsOf (const OrtApi* api, const Value& value)
{
    void* data = nullptr;
    check (api, slotOf<fn::GetTensorMutableData> (api, slot::GetTensorMutableData) (value.object, &data));
    return static_cast<const float*> (data);
}

// Runtime messages can quote file paths with accents, which the plain `juce::String` constructor
// from `const char*` does not accept, hence the conversion from UTF-8.
juce::String runtimeMessage (const std::exception& failure)
{
    return stringFromUtf8 (std::string_view (failure.what()));
}
} // namespace

//==============================================================================
namespace
{
// `folder` is read and written only with `mutex` held; an empty one means that no root was set.
struct ModelRoot
{
    std::mutex mutex;
    juce::File folder;
};

// A local static is built on first use, and the language guarantees that this happens once even
// when several threads arrive together.
ModelRoot& modelRoot()
{
    static ModelRoot root;
    return root;
}
} // namespace

// The folder set by `setOmrModelRoot`, else the one holding the running binary. It is returned by
// value, so the caller's copy stays valid after the lock is released.
juce::File omrModelRoot()
{
    auto& root = modelRoot();
    const std::lock_guard lock (root.mutex);
    if (root.folder != juce::File())
        return root.folder;
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

// An empty file brings back the default folder. Models already loaded are not affected, as the
// folder is only used to find files at load time.
void setOmrModelRoot (const juce::File& folder)
{
    auto& root = modelRoot();
    const std::lock_guard lock (root.mutex);
    root.folder = folder;
}

// Any source other than the camera gets the "zeus-grandstaff" folder. Nothing is checked on disk
// here; `load` reports missing files.
juce::File omrModelFolder (OmrSource source)
{
    return omrModelRoot().getChildFile ("omr").getChildFile (source == OmrSource::camera ? "zeus-camera"
                                                                                         : "zeus-grandstaff");
}

// The owners start without objects; `load` fills them one by one, and only a model that went
// through all of `load` is handed out.
OmrModel::OmrModel (const OrtApi* a)
    : env (a)
    , encoder (a)
    , decoder (a)
    , api (a)
{
}

OmrModel::~OmrModel()
{
    // The vocabulary and names go first, then the decoder and the encoder (members in reverse
    // order), the environment last.
    vocabulary.clear();
    decoderOutputNames.clear();
    decoderInputNames.clear();
    encoderOutputNames.clear();
    encoderInputNames.clear();
}

void OmrModel::release (std::unique_ptr<OmrModel>& model) { model.reset(); }

// Gives a complete model, or null with `error` describing the failure. The cheap checks come
// first: a missing file is reported before the runtime is even loaded.
std::unique_ptr<OmrModel> OmrModel::load (const juce::File& folder, juce::String& error)
{
    const auto encoderFile = folder.getChildFile ("zeus-encoder.onnx");
    const auto decoderFile = folder.getChildFile ("zeus-decoder.onnx");
    const auto tokensFile = folder.getChildFile ("tokens.txt");
    for (const auto& file : { encoderFile, decoderFile, tokensFile })
    {
        if (!file.existsAsFile())
        {
            error = i18n::translateWithArgs ("Modèle de lecture des partitions introuvable : %1",
                                             { file.getFullPathName() });
            return nullptr;
        }
    }

    if (!loadOnnxRuntime (error))
        return nullptr;

    juce::MemoryBlock bytes;
    tokensFile.loadFileAsData (bytes);
    auto vocabulary = readOmrVocabulary (bytes.getData(), bytes.getSize());
    // Entry 0 ends a reading and is never emitted, so the smallest list accepted, with three
    // entries, leaves two usable words.
    if (vocabulary.size() < 3)
    {
        error =
            i18n::translateWithArgs ("Liste des mots du modèle vide : %1", { tokensFile.getFullPathName() });
        return nullptr;
    }

    const auto* api = onnxRuntimeApi();
    // Handles are written straight into the model as they are created, so an early return or an
    // exception below releases those made so far along with it.
    std::unique_ptr<OmrModel> model (new OmrModel (api));
    model->vocabulary = std::move (vocabulary);
    try
    {
        check (api, slotOf<fn::CreateEnv> (api, slot::CreateEnv) (loggingLevelWarning, "Quenbrel Piano",
                                                                  &model->env.object));
        check (api,
               slotOf<fn::DisableTelemetryEvents> (api, slot::DisableTelemetryEvents) (model->env.object));

        // The same options serve both sessions and are needed only while these are created; they
        // are released at the end of the block.
        SessionOptions options (api);
        check (api, slotOf<fn::CreateSessionOptions> (api, slot::CreateSessionOptions) (&options.object));
        check (api, slotOf<fn::SetNumThreads> (api, slot::SetIntraOpNumThreads) (options.object,
                                                                                 operatorThreads()));
        // Operators run one after the other, so parallel work happens only inside an operator, on
        // the threads set just above.
        check (api, slotOf<fn::SetNumThreads> (api, slot::SetInterOpNumThreads) (options.object, 1));
        check (api, slotOf<fn::SetSessionGraphOptimizationLevel> (
                        api, slot::SetSessionGraphOptimizationLevel) (options.object, graphOptimisationAll));

        const auto createSession = slotOf<fn::CreateSession> (api, slot::CreateSession);
        check (api, createSession (model->env.object, encoderFile.getFullPathName().toRawUTF8(),
                                   options.object, &model->encoder.object));
        check (api, createSession (model->env.object, decoderFile.getFullPathName().toRawUTF8(),
                                   options.object, &model->decoder.object));

        model->encoderInputNames = sessionNames (api, model->encoder.object, true);
        model->encoderOutputNames = sessionNames (api, model->encoder.object, false);
        model->decoderInputNames = sessionNames (api, model->decoder.object, true);
        model->decoderOutputNames = sessionNames (api, model->decoder.object, false);
        // `readTokens` passes arrays of exactly these lengths: one image in and two features out
        // for the encoder, five inputs and three outputs for the decoder.
        if (model->encoderInputNames.size() != 1 || model->encoderOutputNames.size() != 2
            || model->decoderInputNames.size() != 5 || model->decoderOutputNames.size() != 3)
        {
            error = i18n::translate ("Modèle de lecture des partitions inattendu (entrées ou sorties).");
            return nullptr;
        }

        // Decoder positions used throughout: inputs 1 and 2 are the states and input 0 the
        // previous word; output 0 holds the scores, outputs 1 and 2 the new states.
        const auto state1 = declaredShape (api, model->decoder.object, true, 1);
        const auto state2 = declaredShape (api, model->decoder.object, true, 2);
        const auto scores = declaredShape (api, model->decoder.object, false, 0);
        const auto newState1 = declaredShape (api, model->decoder.object, false, 1);
        const auto vocabularySize = (std::int64_t) model->vocabulary.size();
        // New states are copied over the old ones, so the shapes must agree. A width the model
        // leaves open is reported as -1 and fails the lower bound; the upper one, 1048576 floats,
        // limits each state to 4 MiB. The shape { 1, 512 } would give a state size of 512.
        const bool statesFit = state1.size() == 2 && state1[1] >= 1 && state1[1] <= (1 << 20)
                               && state2 == state1 && newState1 == state1;
        // The column with the best score is used directly as an index into the vocabulary, so both
        // must have the same size. In the message, -1 stands for scores that are not
        // two-dimensional.
        if (!statesFit || scores.size() != 2 || scores[1] != vocabularySize)
        {
            error = i18n::translateWithArgs (
                "Modèle de lecture des partitions inattendu : %1 mots dans tokens.txt, %2 en sortie du "
                "modèle.",
                { juce::String (vocabularySize), juce::String (scores.size() == 2 ? scores[1] : -1) });
            return nullptr;
        }
        model->stateSize = (std::int32_t) state1[1];
    }
    catch (const std::exception& failure)
    {
        error = i18n::translateWithArgs ("Modèle de lecture des partitions illisible : %1",
                                         { runtimeMessage (failure) });
        return nullptr;
    }
    return model;
}

//==============================================================================
bool OmrModel::readSystem (const juce::Image& image, juce::String& tokens, juce::String& error,
                           const std::function<bool()>& cancelled) const
{
    // Cleared first, so a failed or cancelled reading leaves no text from an earlier call. Tokens
    // are gathered apart and joined only on success.
    tokens.clear();
    juce::StringArray emitted;
    bool ok = false;
    try
    {
        readTokens (image, emitted, error, cancelled, ok);
    }
    catch (const std::exception& failure)
    {
        error = i18n::translateWithArgs ("Erreur du modèle de lecture des partitions : %1",
                                         { runtimeMessage (failure) });
        return false;
    }
    // `readTokens` has already filled `error` in this case, including when the user cancelled.
    if (!ok)
        return false;

    // Blank tokens are dropped and the others joined by one space: "a", " ", "b" gives "a b".
    for (const auto& token : emitted)
        if (!token.trim().isEmpty())
            tokens << (tokens.isEmpty() ? "" : " ") << token;
    return true;
}

// Greedy decoding: the encoder runs once, then each decoder step keeps the single best word. `ok`
// must come in false, as it is only set at the very end.
void OmrModel::readTokens (const juce::Image& image, juce::StringArray& emitted, juce::String& error,
                           const std::function<bool()>& cancelled, bool& ok) const
{
    MemoryInfo memory (api);
    check (api, slotOf<fn::CreateCpuMemoryInfo> (api, slot::CreateCpuMemoryInfo) (
                    arenaAllocator, memTypeDefault, &memory.object));

    // `width` is set by the conversion and goes into the shape below: one image, rows, columns,
    // one channel. `pixels` must outlive the encoder run, because the tensor only refers to it.
    int width = 1;
    auto pixels = systemImageToTensor (image, width);
    const auto imageValue = tensorOver (api, memory, pixels.data(), pixels.size() * sizeof (float),
                                        { 1, systemTensorHeight, width, 1 }, elementFloat);

    const auto run = slotOf<fn::Run> (api, slot::Run);
    const auto encoderInputs = pointersTo (encoderInputNames),
               encoderOutputs = pointersTo (encoderOutputNames);
    // Null entries ask the runtime to allocate the outputs itself, whose sizes are not known
    // beforehand.
    std::array<OrtValue*, 2> features{ nullptr, nullptr };
    {
        const OrtValue* inputs[] = { imageValue.object };
        auto* status = run (encoder.object, nullptr, encoderInputs.data(), inputs, 1, encoderOutputs.data(),
                            features.size(), features.data());
        // Whatever the runtime handed out is owned from here on, on every path.
        Value feature0 (api), feature1 (api);
        feature0.object = features[0];
        feature1.object = features[1];
        check (api, status);

        const auto vocabularySize = (std::size_t) vocabulary.size();
        const auto stateCount = (std::size_t) stateSize;
        // Both states start at zero and these buffers are reused at every step, with the tensors
        // below built over them.
        std::vector<float> state1 (stateCount, 0.0f), state2 (stateCount, 0.0f);
        // Index 0 serves at both ends: it is the word given to the first step, and choosing it
        // later stops the loop.
        std::int32_t previous = 0;
        const auto decoderInputs = pointersTo (decoderInputNames),
                   decoderOutputs = pointersTo (decoderOutputNames);

        // The bound guarantees an end even if the model never chooses index 0; the words gathered
        // by then are kept and count as a success.
        for (int step = 0; step < maxSteps; ++step)
        {
            // Asked before each decoder step, so a cancellation takes effect once the current step
            // is over; the encoder run is not interrupted. The callback may be empty.
            if (cancelled && cancelled())
            {
                error = i18n::translate ("Import annulé.");
                return;
            }

            const auto token = tensorOver (api, memory, &previous, sizeof (previous), { 1 }, elementInt32);
            const auto stateValue1 = tensorOver (api, memory, state1.data(), stateCount * sizeof (float),
                                                 { 1, stateSize }, elementFloat);
            const auto stateValue2 = tensorOver (api, memory, state2.data(), stateCount * sizeof (float),
                                                 { 1, stateSize }, elementFloat);
            // The order must follow the decoder's declared inputs, since names and values are
            // paired by position. The two features are the same at every step.
            const OrtValue* stepInputs[] = { token.object, stateValue1.object, stateValue2.object,
                                             feature0.object, feature1.object };
            std::array<OrtValue*, 3> made{ nullptr, nullptr, nullptr };
            auto* stepStatus = run (decoder.object, nullptr, decoderInputs.data(), stepInputs, 5,
                                    decoderOutputs.data(), made.size(), made.data());
            Value scores (api), newState1 (api), newState2 (api);
            scores.object = made[0];
            newState1.object = made[1];
            newState2.object = made[2];
            check (api, stepStatus);

            // The sizes are checked against what is read below, and so are the element types: a
            // model giving narrower elements would otherwise be read past its buffers.
            const std::pair<std::size_t, int> expectedScores{ vocabularySize, elementFloat },
                expectedState{ stateCount, elementFloat };
            if (sizeAndType (api, scores) != expectedScores || sizeAndType (api, newState1) != expectedState
                || sizeAndType (api, newState2) != expectedState)
            {
                error = i18n::translate ("Modèle de lecture des partitions inattendu (taille des sorties).");
                return;
            }

            const float* values = floatsOf (api, scores);
            // On equal scores the lowest index wins. With scores 0.1, 0.7, 0.2 the result is 1, so
            // word 1 is emitted and fed to the next step; with 0.5, 0.5, 0.0 it is 0 and the
            // reading ends.
            const auto best = (std::int32_t) (std::max_element (values, values + vocabularySize) - values);
            if (best == 0)
                break;

            emitted.add (vocabulary[best]);
            // The new states belong to tensors released at the end of this pass, so they are
            // copied out now. The step has finished running, so overwriting the buffers behind its
            // input tensors does no harm.
            std::copy_n (floatsOf (api, newState1), stateCount, state1.data());
            std::copy_n (floatsOf (api, newState2), stateCount, state2.data());
            previous = best;
        }
    }
    // Reached only through the end word or the step limit; cancelling, an unexpected output size
    // or an exception leaves it false.
    ok = true;
}
} // namespace mv
