// Tour pictures from the snapshot mode's command-line words: the words, the main screen with a
// step or the offer, the library tour over a browser built for the picture.

#include "settings/TourSnapshot.h"
#include "SettingsTestSupport.h"
#include "app/MainComponent.h"
#include "app/MorivaneApp.h"
#include "app/ProgramFolders.h"
#include "app/ScratchHome.h"
#include "i18n/Translation.h"

using namespace mv::tutorial;

namespace
{
juce::StringArray wordsOf (const char* line) { return juce::StringArray::fromTokens (line, " ", {}); }

struct TourPictures : ::testing::Test
{
    apptest::ScratchHome scratch;
    void SetUp() override { ASSERT_TRUE (mv::i18n::setLanguage ("fr")); }
};
} // namespace

TEST (TourSnapshotWords, AsATable)
{
    const struct
    {
        const char* line;
        bool tourWords;
        bool offer;
        const char* tour;
        int step;
    } cases[] = {
        { "--snapshot a.png", false, false, "t1", 1 },
        { "--snapshot a.png --tour", true, false, "t1", 1 },
        { "--tour t3 --tour-step 4", true, false, "t3", 4 },
        { "--tour \"t2\" --tour-step '3'", true, false, "t2", 3 },
        { "--tour 't2\" --tour-step", true, false, "'t2\"", 1 },
        { "--tour t2 --tour-step 0", true, false, "t2", 1 },
        { "--tour t2 --tour-step -4", true, false, "t2", 1 },
        { "--tour t2 --tour-step x", true, false, "t2", 1 },
        { "--tour-offer --tour t3", true, true, "t3", 1 },
        { "--touring t2", false, false, "t1", 1 },
    };
    for (const auto& c : cases)
    {
        const auto words = wordsOf (c.line);
        EXPECT_EQ (isTourSnapshot (words), c.tourWords) << c.line;
        const auto shot = readTourWords (words);
        EXPECT_EQ (shot.offer, c.offer) << c.line;
        EXPECT_EQ (shot.tourId, c.tour) << c.line;
        EXPECT_EQ (shot.step, c.step) << c.line;
    }
}

TEST_F (TourPictures, AMainScreenStepTheOfferAndAnUnknownTour)
{
    mv::MainComponent screen (false);
    screen.setSize (1280, 800);
    auto& tours = screen.tourController;

    EXPECT_FALSE (snapshot (screen, tours, wordsOf ("--tour t9")).isValid());

    const auto image = snapshot (screen, tours, wordsOf ("--tour t2 --tour-step 3"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), screen.getLocalBounds());
    auto* overlay = tours.currentOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->bubbleText().startsWith ("Avec attente"));
    const auto modeBox = screen.getLocalArea (&screen.modeBox, screen.modeBox.getLocalBounds());
    EXPECT_TRUE (overlay->getTargetArea().contains (modeBox));
    const auto bubble = overlay->bubbleBounds();
    EXPECT_TRUE (bubble.getY() >= modeBox.getBottom() || bubble.getBottom() <= modeBox.getY()
                 || bubble.getX() >= modeBox.getRight() || bubble.getRight() <= modeBox.getX())
        << "beside the box, never over it";
    // The veil darkens the screen outside the spotlight.
    const auto veiled = image.getPixelAt (bubble.getRight() + 4 < 1280 ? bubble.getRight() + 4 : 4, 790);
    EXPECT_LT (veiled.getBrightness(), 0.5f);

    for (const char* line :
         { "--tour t2 --tour-step 0", "--tour t2 --tour-step x", "--tour t2 --tour-step -4" })
    {
        snapshot (screen, tours, wordsOf (line));
        EXPECT_EQ (tours.currentOverlay()->getRunner().getIndex(), 0) << line;
    }

    snapshot (screen, tours, wordsOf ("--tour t2 --tour-step 9"));
    EXPECT_EQ (tours.currentOverlay(), nullptr) << "past the end: the tour ended, no veil or bubble";

    snapshot (screen, tours, wordsOf ("--tour-offer --tour t3"));
    ASSERT_NE (tours.currentOverlay(), nullptr);
    EXPECT_EQ (tours.currentOverlay()->getParentComponent(), &screen);
    EXPECT_TRUE (tours.currentOverlay()->bubbleText().startsWith ("Faire la visite ?"));

    EXPECT_FALSE (mv::folders::settingsFile().exists()) << "the snapshot screen writes no setting";
}

TEST_F (TourPictures, TheLibraryTourOverABrowserOnAnEmptyLibrary)
{
    mv::MainComponent screen (false);
    screen.setSize (1280, 800);
    // No library beside the test program: the browser shows an empty library.
    const auto image = snapshot (screen, screen.tourController, wordsOf ("--tour t3 --tour-step 2"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 980);
    EXPECT_EQ (image.getHeight(), 680);
    EXPECT_EQ (screen.tourController.currentOverlay()->getParentComponent(), nullptr)
        << "the browser built for the picture is gone";
}

TEST_F (TourPictures, ThroughTheProgramsCommandLine)
{
    const auto file = scratch.root.getChildFile ("t2.png");
    ASSERT_TRUE (mv::MorivaneApp::takeSnapshot (wordsOf ("--snapshot x --tour t2 --tour-step 3"),
                                                file.getFullPathName()));
    const auto image = juce::ImageFileFormat::loadFrom (file);
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_FALSE (mv::MorivaneApp::takeSnapshot (wordsOf ("--snapshot x --tour t9"), file.getFullPathName()));
    EXPECT_FALSE (mv::folders::settingsFile().exists());

    if (const char* folder = std::getenv ("QP_TOUR_PICTURES"))
        for (const char* language : { "fr", "en" })
        {
            ASSERT_TRUE (mv::i18n::setLanguage (language));
            for (const char* line : { "--tour t2 --tour-step 3", "--tour-offer", "--tour t3 --tour-step 1",
                                      "--tour t1 --tour-step 4" })
                mv::MorivaneApp::takeSnapshot (
                    wordsOf (line), juce::File (folder)
                                        .getChildFile (juce::String (language)
                                                       + juce::String (line).removeCharacters (" -") + ".png")
                                        .getFullPathName());
        }
}
