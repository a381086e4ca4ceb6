/*
 * Loads reading models from folders and lets them turn pictures of systems into a text of tokens,
 * checking the exact French message of each refusal. OmrModel::load checks the files, then the
 * runtime and the form of the model; readSystem then runs the encoder once and the decoder step by
 * step until token zero, the step limit, a cancel or an error. The fixtures are small models with
 * fixed behaviour, so the expected text is known. Tests that need them start with
 * QP_NEEDS_RUNTIME, while those on missing files and on refused libraries run without it.
 */
#include "recognition/model/OmrModel.h"
#include "i18n/Utf8.h"
#include "recognition/PageFixtures.h"
#include "recognition/analysis/GreyMap.h"
#include "recognition/model/OnnxRuntime.h"
#include "recognition/model/TokensToMusicXml.h"

#include <gtest/gtest.h>

namespace
{
using pagetest::ScratchFolder;

// The folder is set when the build is configured and may be empty, so tests go through
// QP_NEEDS_RUNTIME before they use it.
juce::File fixtures() { return juce::File (juce::String (QP_OMR_FIXTURES)); }

/** Why the model tests cannot run here, or empty. */
juce::String whatIsMissing()
{
    // Without the fixtures these tests have no model to load, even where the runtime itself is
    // present.
    if (juce::String (QP_OMR_FIXTURES).isEmpty())
        return "no Python interpreter with onnx was found when the build was configured";
    if (!mv::onnxRuntimeLibraryFile().existsAsFile())
        return "ONNX Runtime is not beside the test executable (run scripts/setup.sh)";
    return {};
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave only the helper, and the test would go on without its model. It belongs at the start
// of a test, before the first model is loaded.
#define QP_NEEDS_RUNTIME()                                          \
    if (const auto missing = whatIsMissing(); missing.isNotEmpty()) \
    GTEST_SKIP() << missing

// A fatal assertion needs a function that returns void, so a failed load is only recorded here and
// null is returned. Callers must assert that the pointer is not null before using it.
std::unique_ptr<mv::OmrModel> loadFixture (const char* name)
{
    juce::String error;
    auto model = mv::OmrModel::load (fixtures().getChildFile (name), error);
    EXPECT_NE (model, nullptr) << error;
    return model;
}

// Expects the folder to be refused and hands back the reason. Should the model load after all, the
// failure is recorded and the text is whatever load left in it.
juce::String loadError (const juce::File& folder)
{
    juce::String error;
    EXPECT_EQ (mv::OmrModel::load (folder, error), nullptr);
    return error;
}

// A blank white picture is enough, as the fixtures give the same words whatever they are shown.
juce::Image systemPicture() { return mv::GreyMap (600, 384).toImage(); }

// The whole text that the "reading" fixture decodes to, used to tell a complete reading from a
// partial one.
const juce::String fixedTokens =
    "measure clef:G2 staff:1 clef:F4 staff:2 key:fifths:-1 time beats:3 beat-type:4 B4 "
    "quarter E4 half backup half dot C3 half dot staff:2";
} // namespace

// Adds the files one at a time, so each refusal must name the first file still missing, in the
// order encoder, decoder, tokens. The contents "x" are no model: if the runtime opened them before
// all three files had been looked for, the message would be a different one.
TEST (OmrModel, MissingModelFilesAreNamedBeforeTheRuntimeIsNeeded)
{
    ScratchFolder scratch;
    const auto encoder = scratch.folder.getChildFile ("zeus-encoder.onnx");
    const auto decoder = scratch.folder.getChildFile ("zeus-decoder.onnx");
    const auto tokens = scratch.folder.getChildFile ("tokens.txt");
    const auto prefix = mv::utf8 ("Modèle de lecture des partitions introuvable : ");

    EXPECT_EQ (loadError (scratch.folder), prefix + encoder.getFullPathName());
    encoder.replaceWithText ("x");
    EXPECT_EQ (loadError (scratch.folder), prefix + decoder.getFullPathName());
    decoder.replaceWithText ("x");
    EXPECT_EQ (loadError (scratch.folder), prefix + tokens.getFullPathName());
    // A folder under the name is not a file.
    tokens.createDirectory();
    EXPECT_EQ (loadError (scratch.folder), prefix + tokens.getFullPathName());
}

TEST (OmrModel, RuntimeLibraryRefusals)
{
    ScratchFolder scratch;
    // Stays null through all the refusals, which the last check confirms: a library that is turned
    // down must not hand out its functions.
    const mv::ort::OrtApi* api = nullptr;
    juce::String error;

    const auto missing = scratch.folder.getChildFile ("libonnxruntime.so.1");
    EXPECT_FALSE (mv::openOnnxRuntimeLibrary (missing, error, api));
    EXPECT_EQ (error, mv::utf8 ("Bibliothèque ONNX Runtime introuvable : ") + missing.getFullPathName());

    // The same path as above, now with a file behind it, so the message changes from not found to
    // unreadable.
    const auto text = scratch.folder.getChildFile ("libonnxruntime.so.1");
    text.replaceWithText ("not a library");
    EXPECT_FALSE (mv::openOnnxRuntimeLibrary (text, error, api));
    EXPECT_EQ (error, mv::utf8 ("Bibliothèque ONNX Runtime illisible : ") + text.getFullPathName());

    // A library that reports 1.9.7-old. Compared as text, 1.9 would come after 1.23, so this
    // version catches a check that does not compare the parts as numbers.
    const juce::File old (QP_OLD_ONNXRUNTIME);
    EXPECT_FALSE (mv::openOnnxRuntimeLibrary (old, error, api));
    EXPECT_EQ (error, mv::utf8 ("ONNX Runtime 1.9.7-old trop ancien ou illisible (") + old.getFullPathName()
                          + mv::utf8 (") : version 1.23 ou plus récente attendue."));

    // A library without the runtime's entry point has no version to tell.
    const juce::File other ("/lib/x86_64-linux-gnu/libm.so.6");
    // This path exists only on some Linux systems; elsewhere the case is left out. The library
    // opens, but the message shows a question mark in place of the version.
    if (other.existsAsFile())
    {
        EXPECT_FALSE (mv::openOnnxRuntimeLibrary (other, error, api));
        EXPECT_TRUE (error.startsWith ("ONNX Runtime ? trop ancien ou illisible (")) << error;
    }
    EXPECT_EQ (api, nullptr);
}

TEST (OmrModel, ReadsTheFixedTokensAndStaysUsable)
{
    QP_NEEDS_RUNTIME();
    auto model = loadFixture ("reading");
    ASSERT_NE (model, nullptr);
    EXPECT_TRUE (mv::isOnnxRuntimeLoaded());
    EXPECT_EQ (model->stateSize, 4);
    EXPECT_EQ (model->vocabulary.size(), 18); // the empty lines at the end are dropped
    EXPECT_EQ (model->encoderInputNames, std::vector<std::string>{ "image" });
    EXPECT_EQ (model->decoderInputNames,
               (std::vector<std::string>{ "token", "state_h", "state_c", "features", "extent" }));

    // The vocabulary's blank word is emitted too, but never reaches the text.
    for (const auto& picture : { systemPicture(), mv::GreyMap (90, 40, 0).toImage(), juce::Image() })
    {
        // The old text shows that a reading replaces the string instead of adding to it. Pictures
        // of another size, and even an invalid one, are read without an error.
        juce::String tokens = "left over", error;
        ASSERT_TRUE (model->readSystem (picture, tokens, error, {})) << error;
        EXPECT_EQ (tokens, fixedTokens);
    }

    // A cancel set while the encoder runs is seen before the first decoder step; the next
    // reading is whole.
    int asked = 0;
    juce::String tokens, error;
    // The function answers yes the first time it is asked. The count of one shows that the reading
    // stops there and does not ask again.
    EXPECT_FALSE (model->readSystem (systemPicture(), tokens, error, [&] { return ++asked > 0; }));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (error, mv::utf8 ("Import annulé."));
    EXPECT_TRUE (tokens.isEmpty());
    // The same model is used again, so a cancelled reading must leave no state behind that would
    // change the next text.
    ASSERT_TRUE (model->readSystem (systemPicture(), tokens, error, [&] { return false; })) << error;
    EXPECT_EQ (tokens, fixedTokens);

    // Takes the pointer by reference and leaves it null, so the model cannot be used after its
    // release.
    mv::OmrModel::release (model);
    EXPECT_EQ (model, nullptr);
}

// Both ways to end are successes. "silent" gives token zero at once, which makes an empty text and
// clears the old one; "endless" never gives it and is stopped by the limit.
TEST (OmrModel, DecodingEndsAtTokenZeroOrAfterItsStepLimit)
{
    QP_NEEDS_RUNTIME();
    juce::String tokens = "left over", error;

    auto silent = loadFixture ("silent");
    ASSERT_NE (silent, nullptr);
    EXPECT_TRUE (silent->readSystem (systemPicture(), tokens, error, {})) << error;
    EXPECT_TRUE (tokens.isEmpty());

    auto endless = loadFixture ("endless");
    ASSERT_NE (endless, nullptr);
    int asked = 0;
    // The count never falls below zero, so this function does not cancel and only counts. One
    // question per decoder step makes the count equal to maxSteps.
    ASSERT_TRUE (endless->readSystem (systemPicture(), tokens, error, [&] { return ++asked < 0; })) << error;
    const auto words = juce::StringArray::fromTokens (tokens, " ", "");
    ASSERT_EQ (words.size(), mv::OmrModel::maxSteps);
    EXPECT_EQ (asked, mv::OmrModel::maxSteps);
    EXPECT_EQ (words[0], "measure");
    EXPECT_EQ (words[699], "quarter");
}

// Each model here is refused while loading, before any picture is read.
TEST (OmrModel, ModelsOfTheWrongFormAreRefused)
{
    QP_NEEDS_RUNTIME();
    ScratchFolder scratch;

    EXPECT_EQ (loadError (fixtures().getChildFile ("one-feature")),
               mv::utf8 ("Modèle de lecture des partitions inattendu (entrées ou sorties)."));
    // With 299 words for 300 scores, the highest score could fall on the last index, 299, for
    // which there is no word.
    EXPECT_EQ (
        loadError (fixtures().getChildFile ("wide-scores")),
        mv::utf8 ("Modèle de lecture des partitions inattendu : 299 mots dans tokens.txt, 300 en sortie du "
                  "modèle."));

    // Two words and three empty lines are not a vocabulary.
    const auto shortList = scratch.folder.getChildFile ("short");
    // The fixture is copied so that just one file differs from a model that loads, and the shared
    // fixtures stay unchanged for the other tests.
    ASSERT_TRUE (fixtures().getChildFile ("reading").copyDirectoryTo (shortList));
    shortList.getChildFile ("tokens.txt").replaceWithText ("<end>\nmeasure\n\n\n\n");
    EXPECT_EQ (loadError (shortList), mv::utf8 ("Liste des mots du modèle vide : ")
                                          + shortList.getChildFile ("tokens.txt").getFullPathName());

    // A model file the runtime cannot parse.
    const auto broken = scratch.folder.getChildFile ("broken");
    ASSERT_TRUE (fixtures().getChildFile ("reading").copyDirectoryTo (broken));
    broken.getChildFile ("zeus-decoder.onnx").replaceWithText ("not a model");
    const auto error = loadError (broken);
    EXPECT_TRUE (error.startsWith (mv::utf8 ("Modèle de lecture des partitions illisible : "))) << error;
    // The prefix has 45 characters, so a longer text shows that the runtime's own explanation
    // follows it.
    EXPECT_GT (error.length(), 50);
}

TEST (OmrModel, FailuresWhileReadingLeaveTheModelUsable)
{
    QP_NEEDS_RUNTIME();
    juce::String tokens, error;

    // Scores that come out wider than declared.
    auto grown = loadFixture ("grown-scores");
    ASSERT_NE (grown, nullptr);
    // The declared form passes the checks of load, so the size has to be checked again on the real
    // output of a step.
    EXPECT_FALSE (grown->readSystem (systemPicture(), tokens, error, {}));
    EXPECT_EQ (error, mv::utf8 ("Modèle de lecture des partitions inattendu (taille des sorties)."));

    // The runtime fails at the third decoder step: its message is passed on, and the same
    // model fails the same way next time instead of being left broken.
    auto failing = loadFixture ("failing");
    ASSERT_NE (failing, nullptr);
    // Two steps have succeeded before the failure, yet no partial text is handed out. The second
    // round must fail with the runtime's message again, not with one about a broken state.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE (failing->readSystem (systemPicture(), tokens, error, {}));
        EXPECT_TRUE (error.startsWith (mv::utf8 ("Erreur du modèle de lecture des partitions : "))) << error;
        EXPECT_GT (error.length(), 50);
        EXPECT_TRUE (tokens.isEmpty());
    }

    // A model loaded after these failures, in the same process and with the same runtime, still
    // reads the full text.
    auto reading = loadFixture ("reading");
    ASSERT_NE (reading, nullptr);
    ASSERT_TRUE (reading->readSystem (systemPicture(), tokens, error, {})) << error;
    EXPECT_EQ (tokens, fixedTokens);
}

// A second call succeeds and gives the same function table, so pointers kept from the first load
// stay valid. The model folders are found from the place of the library, not from the working
// directory.
TEST (OmrModel, TheRuntimeLoadsOnceFromBesideTheProgram)
{
    QP_NEEDS_RUNTIME();
    juce::String error;
    ASSERT_TRUE (mv::loadOnnxRuntime (error)) << error;
    const auto* api = mv::onnxRuntimeApi();
    ASSERT_NE (api, nullptr);
    ASSERT_TRUE (mv::loadOnnxRuntime (error));
    EXPECT_EQ (mv::onnxRuntimeApi(), api);
    EXPECT_EQ (mv::omrModelFolder (mv::OmrSource::printed).getFullPathName(),
               mv::onnxRuntimeLibraryFile().getParentDirectory().getFullPathName() + "/omr/zeus-grandstaff");
    EXPECT_EQ (mv::omrModelFolder (mv::OmrSource::camera).getFileName(), "zeus-camera");
}
