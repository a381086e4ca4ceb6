// The import review in its dialog window, on a private X server: an import with review ends in
// one result, whichever way the window closes.

#include "PageFixtures.h"
#include "RecognitionFixtures.h"
#include "app/PrivateXServer.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "recognition/ImportReview.h"
#include "recognition/ScoreRecognition.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <optional>

using namespace recognitiontest;

namespace
{
// The framework connects to the X server once, when something first asks for the desktop: the
// private server must be up before any test of this executable runs, but only when a test that
// needs it ("OnScreen...") is going to run.
[[maybe_unused]] const bool screenEnvironment = apptest::startDisplayBeforeTests();

using apptest::haveScreen;

juce::DialogWindow* openDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            return dialog;
    return nullptr;
}

struct ImportReviewDialog : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
        // The fixture model when it can run here, a stand-in otherwise.
        if (root.missing.isNotEmpty())
            standIn.emplace (alwaysReads(), true, false);
        const auto png = pagetest::pngBytes (rgbCopy (grandStaffPage (2)));
        page.replaceWithData (png.getData(), png.getSize());
    }
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpUntil ([] { return openDialog() == nullptr; }, 2000);
    }

    /** Starts an import with review and waits for its window: the page is read first, which a
        busy machine may take long over. */
    mv::ImportReview* startImport()
    {
        mv::importScoreImageAsync (
            page, [this] (const mv::ScoreImportResult& r) { results.push_back (r); }, {}, nullptr, true);
        if (!pumpUntil ([] { return openDialog() != nullptr; }, 60000))
            return nullptr;
        return dynamic_cast<mv::ImportReview*> (openDialog()->getContentComponent());
    }

    FixtureModelRoot root{ "reading", false };
    std::optional<StandInModels> standIn;
    PrivateRuntimeFolder runtime;
    pagetest::ScratchFolder scratch;
    juce::File page = scratch.file ("Valse.png");
    std::vector<mv::ScoreImportResult> results;
};
} // namespace

TEST_F (ImportReviewDialog, OnScreenAddingSavesTheSong)
{
    ASSERT_TRUE (haveScreen());
    auto* review = startImport();
    ASSERT_NE (review, nullptr);
    EXPECT_EQ (openDialog()->getName(), mv::utf8 ("Vérifier la partition lue"));
    EXPECT_TRUE (review->editButton.isVisible());
    EXPECT_EQ (review->rows.size(), 2u);
    EXPECT_EQ (review->addButton.getButtonText(), "Ajouter à Mes partitions");

    review->addButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return !results.empty() && openDialog() == nullptr; }));
    pumpUntil ([] { return false; }, 50);
    ASSERT_EQ (results.size(), 1u);
    ASSERT_TRUE (results[0].success) << results[0].error;
    EXPECT_FALSE (results[0].openInEditor);
    mv::Song song;
    juce::String error;
    ASSERT_TRUE (mv::readLuamFile (results[0].scoreFile, song, error)) << error;
    EXPECT_EQ (song.title, "Valse");
    EXPECT_EQ (song.notes.size(), 6u);
}

TEST_F (ImportReviewDialog, OnScreenCorrectingOpensInTheEditor)
{
    ASSERT_TRUE (haveScreen());
    auto* review = startImport();
    ASSERT_NE (review, nullptr);
    review->editButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return !results.empty() && openDialog() == nullptr; }));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].success) << results[0].error;
    EXPECT_TRUE (results[0].openInEditor);
}

TEST_F (ImportReviewDialog, OnScreenTheCloseButtonCancels)
{
    ASSERT_TRUE (haveScreen());
    ASSERT_NE (startImport(), nullptr);
    openDialog()->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([this] { return !results.empty() && openDialog() == nullptr; }));
    pumpUntil ([] { return false; }, 50);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].cancelled);
    EXPECT_FALSE (results[0].success);
    EXPECT_EQ (results[0].error, mv::utf8 ("Import annulé."));
}
