// Tour pictures from the snapshot mode's command-line words: the words, the main screen with a
// step or the offer, the library tour over a browser built for the picture.

#include "settings/TourSnapshot.h"
#include "SettingsTestSupport.h"
#include "app/MorivaneApp.h"
#include "app/ScratchHome.h"
#include "app/mainscreen/MainComponent.h"
#include "i18n/Translation.h"
#include "platform/ProgramFolders.h"
#include "recognition/review/ImportReview.h"

using namespace mv::tutorial;

namespace
{
// With no quote characters given, quotation marks are ordinary characters and stay in the words,
// so removing them is left to the code under test.
juce::StringArray wordsOf (const char* line) { return juce::StringArray::fromTokens (line, " ", {}); }

// The test framework builds a new fixture for each test, so each one gets its own scratch home and
// starts in French, whatever language the test before it left.
struct TourPictures : ::testing::Test
{
    apptest::ScratchHome scratch;
    void SetUp() override { ASSERT_TRUE (mv::i18n::setLanguage ("fr")); }
};
} // namespace

TEST (TourSnapshotWords, AsATable)
{
    // Steps count from 1 on the command line, and a missing, non-numeric, zero or negative one
    // falls back to 1; without a tour word the tour is "t1". One matching pair of quotes is
    // removed, while a mismatched pair stays, as in 't2". Words match whole, so "--touring" is not
    // a tour word.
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

    // An unknown tour gives an invalid image rather than a picture without a tour.
    EXPECT_FALSE (snapshot (screen, tours, wordsOf ("--tour t9")).isValid());

    const auto image = snapshot (screen, tours, wordsOf ("--tour t2 --tour-step 3"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), screen.getLocalBounds());
    auto* overlay = tours.currentOverlay();
    // Fatal, because the checks below dereference the overlay.
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->bubbleText().startsWith ("Avec attente"));
    // Converts the box from its own coordinates to the screen's, the ones used by the overlay's
    // areas. The check asks for containment, not equality, so the spotlight may have a margin.
    const auto modeBox = screen.getLocalArea (&screen.modeBox, screen.modeBox.getLocalBounds());
    EXPECT_TRUE (overlay->getTargetArea().contains (modeBox));
    const auto bubble = overlay->bubbleBounds();
    // True when the bubble lies wholly below, above, right of or left of the box; one of the four
    // is enough to rule out an overlap.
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
        // The runner counts from 0, so index 0 is the first step.
        EXPECT_EQ (tours.currentOverlay()->getRunner().getIndex(), 0) << line;
    }

    // The tour has four steps, so the ninth lies beyond its end.
    snapshot (screen, tours, wordsOf ("--tour t2 --tour-step 9"));
    EXPECT_EQ (tours.currentOverlay(), nullptr) << "past the end: the tour ended, no veil or bubble";

    snapshot (screen, tours, wordsOf ("--tour-offer --tour t3"));
    ASSERT_NE (tours.currentOverlay(), nullptr);
    // The offer takes precedence over the tour word: "t3" belongs to the library browser, yet the
    // overlay sits on the main screen.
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
    // 980 x 680 is not the 1280 x 800 set above, which shows that the browser was drawn and not
    // the main screen.
    EXPECT_EQ (image.getWidth(), 980);
    EXPECT_EQ (image.getHeight(), 680);
    // The overlay outlives the browser it was drawn on; JUCE clears a child's parent when that
    // parent is destroyed.
    EXPECT_EQ (screen.tourController.currentOverlay()->getParentComponent(), nullptr)
        << "the browser built for the picture is gone";
}

TEST (TourSnapshotSample, TheImportResultFieldByField)
{
    // No fixture sets the language here, so "Exemple" below expects French to be current on entry.
    const auto result = sampleImportResult();
    EXPECT_EQ (result.source, mv::OmrSource::printed);
    EXPECT_TRUE (result.musicXml.isEmpty());
    EXPECT_EQ (result.stats.measures, 0);
    EXPECT_EQ (result.stats.notes, 0);
    EXPECT_EQ (result.stats.skippedTokens, 0);
    EXPECT_EQ (result.song.title, "Exemple");
    ASSERT_EQ (result.systems.size(), 2u);
    // The sample's title is a word of the UI language.
    for (const auto& [language, title] : { std::pair{ "en", "Example" }, std::pair{ "ja", "サンプル" } })
    {
        ASSERT_TRUE (mv::i18n::setLanguage (language));
        const auto translated = sampleImportResult();
        EXPECT_EQ (translated.song.title, juce::String::fromUTF8 (title));
        EXPECT_EQ (translated.systems[1].song.title, juce::String::fromUTF8 (title));
    }
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));

    // Right-hand pitches run 60, 62, 64, 66 and repeat; left-hand ones run 48, 46, 44 and repeat.
    // Beat 5, for example, has 62 and 44. The right hand comes first on each beat, and the
    // comparison below depends on that order.
    std::vector<mv::SongNote> expected;
    for (int i = 0; i < 8; ++i)
        for (const auto& [pitch, hand] :
             { std::pair{ 60 + 2 * (i % 4), 0 }, std::pair{ 48 - 2 * (i % 3), 1 } })
        {
            mv::SongNote note;
            note.start = i;
            note.length = 1.0;
            note.pitch = pitch;
            note.hand = hand;
            expected.push_back (note);
        }

    for (int s = 0; s < 2; ++s)
    {
        const auto& system = result.systems[(size_t) s];
        EXPECT_EQ (system.page, 0);
        // The first area ends at 60 + 220 = 280, so the second starts 40 pixels below it. The
        // width and height equal those of the system's image.
        EXPECT_EQ (system.area, (juce::Rectangle<int32_t> (40, s == 0 ? 60 : 320, 1100, 220)));
        EXPECT_TRUE (system.tokens.isEmpty());
        EXPECT_TRUE (system.error.isEmpty());
        EXPECT_EQ (system.song.title, "Exemple");
        EXPECT_EQ (system.song.notes, expected);

        const auto& image = system.image;
        ASSERT_EQ (image.getFormat(), juce::Image::RGB);
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1100, 220));
        const auto dark = [&image] (int x, int y) { return image.getPixelAt (x, y).getBrightness() < 0.2f; };
        // Staff lines one pixel high, from x 20 over 1060 pixels.
        for (int y : { 30, 40, 50, 60, 70, 130, 140, 150, 160, 170 })
        {
            EXPECT_TRUE (dark (20, y) && dark (1079, y) && dark (500, y)) << y;
            EXPECT_FALSE (dark (19, y) || dark (1080, y)) << y;
        }
        EXPECT_FALSE (dark (500, 35) || dark (500, 71) || dark (500, 129) || dark (0, 0) || dark (1099, 219));
        // Note heads 12 x 9: centres of heads 0, 1 and 3 above, 2 below.
        EXPECT_TRUE (dark (86, 56) && dark (206, 51) && dark (446, 41) && dark (326, 176));
        // One point above the first head and between two staff lines, the other between the first
        // two heads.
        EXPECT_FALSE (dark (86, 45) || dark (140, 56));
    }

    auto both = expected;
    // Takes each note by value, so the shift leaves the expected list alone. The first system
    // fills beats 0 to 8, so the second starts at 8 and its last notes start at 15.
    for (auto note : expected)
    {
        note.start += 8.0;
        both.push_back (note);
    }
    EXPECT_EQ (result.song.notes, both);
}

TEST_F (TourPictures, TheImportTourOverTheSampleReview)
{
    mv::MainComponent screen (false);
    screen.setSize (1280, 800);
    const auto image = snapshot (screen, screen.tourController, wordsOf ("--tour t4 --tour-step 2"));
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 980, 720));
    auto* overlay = screen.tourController.currentOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->bubbleText().startsWith (mv::i18n::translate ("Décoche")));
    EXPECT_EQ (overlay->getParentComponent(), nullptr) << "the review built for the picture is gone";

    // The same review, unveiled, tells where the first row's keep toggle lies.
    mv::ImportReview review (
        sampleImportResult(), [] (mv::Song) {}, [] {});
    // The same size as the tour picture, so that a point means the same place in both images.
    review.setSize (980, 720);
    const auto plain = review.createComponentSnapshot (review.getLocalBounds(), true, 1.0f);
    ASSERT_FALSE (review.rows.empty());
    const auto& toggle = review.rows[0]->keepToggle;
    const auto spot = review.getLocalArea (&toggle, toggle.getLocalBounds());
    EXPECT_TRUE (overlay->getTargetArea().contains (spot));

    // A quarter of the width from the centre is still inside the toggle: for one 40 wide, 10
    // pixels from the centre and 10 from the edge.
    const auto hole = spot.getCentre().translated (spot.getWidth() / 4, 0);
    EXPECT_EQ (image.getPixelAt (hole.x, hole.y), plain.getPixelAt (hole.x, hole.y))
        << "the hole shows the toggle";
    const juce::Point<int> veil (700, 600);
    EXPECT_FALSE (overlay->bubbleBounds().contains (veil));
    // Compared with the unveiled picture at the same point, so the check does not depend on the
    // review's own colours there.
    EXPECT_LT (image.getPixelAt (veil.x, veil.y).getBrightness(),
               plain.getPixelAt (veil.x, veil.y).getBrightness() - 0.2f)
        << "the veil darkens the rest";
    EXPECT_FALSE (mv::folders::settingsFile().exists());
}

TEST_F (TourPictures, ThroughTheProgramsCommandLine)
{
    const auto file = scratch.root.getChildFile ("t2.png");
    // The picture goes to the path in the second argument; the "x" among the words is not used as
    // the file.
    ASSERT_TRUE (mv::MorivaneApp::takeSnapshot (wordsOf ("--snapshot x --tour t2 --tour-step 3"),
                                                file.getFullPathName()));
    const auto image = juce::ImageFileFormat::loadFrom (file);
    // A file that could not be read gives a null image of width 0, so this also checks that a
    // picture was written.
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_FALSE (mv::MorivaneApp::takeSnapshot (wordsOf ("--snapshot x --tour t9"), file.getFullPathName()));
    EXPECT_FALSE (mv::folders::settingsFile().exists());

    // Runs only when the variable names a folder, and writes five pictures in each of two
    // languages. The name is the language plus the words without spaces and dashes, as in
    // "frtourt2tourstep3.png".
    if (const char* folder = std::getenv ("QP_TOUR_PICTURES"))
        for (const char* language : { "fr", "en" })
        {
            ASSERT_TRUE (mv::i18n::setLanguage (language));
            for (const char* line : { "--tour t2 --tour-step 3", "--tour-offer", "--tour t3 --tour-step 1",
                                      "--tour t1 --tour-step 4", "--tour t4 --tour-step 2" })
                mv::MorivaneApp::takeSnapshot (
                    wordsOf (line), juce::File (folder)
                                        .getChildFile (juce::String (language)
                                                       + juce::String (line).removeCharacters (" -") + ".png")
                                        .getFullPathName());
        }
}
