/*
 * Checks the two score displays: ScoreBadge, shown while a lesson runs, and ResultPanel, the card
 * shown at its end. Both read the fixture's Lesson and Scoring through pointers, and optional
 * provider callbacks take precedence over the figures worked out from Scoring. Text is checked
 * through buildLines, layout through the bounds functions, and drawing by counting or sampling
 * pixels in a snapshot.
 */
#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "look/Theme.h"
#include "views/ResultPanel.h"
#include "views/ScoreBadge.h"
#include "views/TextLineWidth.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace viewtest;

namespace
{
/** Pixels of the rectangle within a few levels of the colour (the solid insides of glyphs). */
int pixelsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    // The right and bottom edges are exclusive. The small tolerance leaves out most blended glyph
    // edges, so callers compare with a low minimum and not an exact count.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, 6))
                ++count;
    return count;
}

// The widgets keep the addresses of these two members. They are locals of the test bodies, so they
// are destroyed before the fixture is.
struct ResultWidgetsTest : ::testing::Test
{
    Lesson lesson;
    Scoring scoring;
    // The expected texts below are French, so the language is fixed before each test instead of
    // relying on whatever was active.
    void SetUp() override { i18n::setLanguage ("fr"); }
};

TEST_F (ResultWidgetsTest, BadgeColourFollowsTheScoreAndHidesWithNothingToShow)
{
    struct Case
    {
        int score;
        bool finished;
        juce::Colour expected; // transparent: nothing drawn
    };
    // The pairs 39/40 and 69/70 sit on either side of the colour changes. A score of -1 means
    // there is nothing to show, and a finished lesson hides the badge even with a score of 90.
    const Case cases[] = { { 39, false, theme::danger },  { 40, false, theme::warning },
                           { 69, false, theme::warning }, { 70, false, theme::success },
                           { -1, false, juce::Colour() }, { 90, true, juce::Colour() } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.score);
        lesson.finished = c.finished;
        ScoreBadge badge (&lesson, &scoring);
        // The callback refers to the loop's case, which is fine because the badge is destroyed at
        // the end of the same pass.
        badge.scoreProvider = [&] { return c.score; };
        badge.setSize (400, 60);
        const auto image = snapshotAndKeep (badge, "_" + juce::String (c.score) + (c.finished ? "_end" : ""));
        const auto pill = badge.badgeBounds();
        // The pill keeps 12 pixels from the right edge, so it ends at 388 here, and is at least
        // 120 wide however short its text.
        EXPECT_EQ (pill.getRight(), 400 - 12);
        EXPECT_GE (pill.getWidth(), 120);
        if (c.expected.isTransparent())
        {
            // badgeBounds still gives a rectangle when nothing is drawn, so hiding has to be
            // checked on a pixel inside it.
            EXPECT_TRUE (image.getPixelAt (pill.getCentreX(), pill.getY() + 3).isTransparent());
            continue;
        }
        EXPECT_COLOUR_NEAR (image.getPixelAt (pill.getX() + 4, pill.getCentreY()), theme::panelBackground);
        EXPECT_GT (pixelsOf (image, pill, c.expected), 20);
        // Finding the right colour is not enough: the other two must be absent, or a badge mixing
        // two levels would pass.
        for (auto other : { theme::danger, theme::warning, theme::success })
        {
            if (other != c.expected)
            {
                EXPECT_EQ (pixelsOf (image, pill, other), 0);
            }
        }
    }
}

TEST_F (ResultWidgetsTest, BadgeFallsBackOnTheScoringPercent)
{
    ScoreBadge badge (&lesson, &scoring);
    // With no notes counted yet the result is -1, not 0, so an untouched lesson does not look like
    // a failed one.
    EXPECT_EQ (badge.currentScore(), -1);
    scoring.right = 3;
    scoring.missed = 1;
    // 3 right out of 3 + 1 judged gives 75 %.
    EXPECT_EQ (badge.currentScore(), 75);
}

TEST_F (ResultWidgetsTest, HeadlinesByScoreAndPerfection)
{
    struct Case
    {
        int score;
        bool perfect;
        const char* expected;
    };
    // The perfect flag wins over the score, so 88 reads "Parfait !". Otherwise 70 is the lowest
    // score for "Bravo !". A score of 0 is still a result with a percentage, while -1 means no
    // note was there to play.
    const Case cases[] = {
        { -1, false, "Aucune note à jouer avec cette main" },
        { 88, true, "Parfait !   88 %" },
        { 70, false, "Bravo !   70 %" },
        { 69, false, "Continue, ça vient !   69 %" },
        { 0, false, "Continue, ça vient !   0 %" },
    };
    ResultPanel panel (&lesson, &scoring);
    for (const auto& c : cases)
    {
        panel.scoreProvider = [&] { return c.score; };
        panel.perfectProvider = [&] { return c.perfect; };
        EXPECT_EQ (panel.buildLines().headline, utf8 (c.expected));
    }

    // With no provider, a take with only right notes is perfect.
    panel.perfectProvider = nullptr;
    panel.scoreProvider = [] { return 96; };
    scoring.right = 4;
    EXPECT_EQ (panel.buildLines().headline, utf8 ("Parfait !   96 %"));
    // One note off the rhythm is enough to lose the perfect headline. The provider still says 96,
    // so the text falls back to the one for 70 and above.
    scoring.offRhythm = 1;
    EXPECT_EQ (panel.buildLines().headline, utf8 ("Bravo !   96 %"));
}

TEST_F (ResultWidgetsTest, CountsRhythmAndImprovisationLines)
{
    scoring.right = 7;
    scoring.expected = 9;
    scoring.wrong = 2;
    scoring.missed = 1;
    scoring.offRhythm = 3;
    scoring.offDuration = 1;
    ResultPanel panel (&lesson, &scoring);

    // Wait mode leaves out the missed notes and the rhythm line, although both counts are non-zero
    // in the fixture.
    lesson.mode = Lesson::waitMode;
    auto lines = panel.buildLines();
    EXPECT_EQ (lines.counts, utf8 ("Notes justes : 7 / 9   ·   Fausses notes : 2"));
    EXPECT_FALSE (lines.rhythmJudged);
    EXPECT_TRUE (lines.rhythmLine.isEmpty());
    EXPECT_TRUE (lines.improvisationLine.isEmpty());
    EXPECT_EQ (lines.hint, utf8 ("« Recommencer » pour rejouer"));

    lesson.mode = Lesson::realTimeMode;
    // The same panel picks up the new mode and flag because buildLines reads the lesson and
    // scoring again at each call.
    scoring.judgeRhythm = 1;
    panel.improvisationProvider = [] { return 64; };
    lines = panel.buildLines();
    EXPECT_EQ (lines.counts, utf8 ("Notes justes : 7 / 9   ·   Fausses notes : 2   ·   Ratées : 1"));
    EXPECT_TRUE (lines.rhythmJudged);
    EXPECT_EQ (lines.rhythmLine, utf8 ("Hors rythme : 3   (dont durée : 1)"));
    EXPECT_EQ (lines.improvisationLine, "Improvisation : 64 %");

    // A provider that returns -1 has the same effect as no provider: the improvisation line stays
    // empty.
    panel.improvisationProvider = [] { return -1; };
    EXPECT_TRUE (panel.buildLines().improvisationLine.isEmpty());
}

TEST_F (ResultWidgetsTest, CardGeometry)
{
    ResultPanel::Lines shortLines;
    shortLines.headline = "Bravo !   80 %";
    shortLines.counts = "Notes justes : 8 / 10";
    shortLines.hint = "Again";
    auto longLines = shortLines;
    longLines.counts = juce::String::repeatedString ("Notes justes ", 8);
    longLines.rhythmJudged = true;
    longLines.improvisationLine = "Improvisation : 50 %";
    // The 48 pixels are the room the card adds to its widest line. Measuring the text here keeps
    // the test independent of the installed font.
    const float longWanted = (float) textLineWidth (ResultPanel::bodyFont(), longLines.counts) + 48.0f;
    // Guards the cases below: if the line wanted less than 568 pixels, the 600-pixel case would no
    // longer test the upper limit.
    ASSERT_GT (longWanted, 600.0f);

    struct Case
    {
        const ResultPanel::Lines* lines;
        int width, height;
        float expectedWidth, expectedHeight;
    };
    // The width is what the text wants, raised to 480 and then cut to the panel width less 32,
    // with 0 as the floor: 500 gives 468, and 20 gives 0 instead of -12. The rhythm and
    // improvisation lines together add 68 pixels of height.
    const Case cases[] = {
        { &shortLines, 500, 400, 468.0f, 150.0f },     // narrower than 512: width - 32
        { &shortLines, 1280, 400, 480.0f, 150.0f },    // wide: at least 480
        { &longLines, 2000, 600, longWanted, 218.0f }, // as wide as the widest line wants
        { &longLines, 600, 600, 568.0f, 218.0f },      // but never wider than width - 32
        { &shortLines, 20, 100, 0.0f, 150.0f },        // a sliver gives an empty card, not a negative one
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto card = ResultPanel::cardBoundsFor (*c.lines, c.width, c.height);
        EXPECT_FLOAT_EQ (card.getWidth(), c.expectedWidth);
        EXPECT_FLOAT_EQ (card.getHeight(), c.expectedHeight);
        EXPECT_FLOAT_EQ (card.getCentreX(), (float) c.width / 2.0f);
        EXPECT_FLOAT_EQ (card.getCentreY(), (float) c.height / 2.0f);
    }
}

TEST_F (ResultWidgetsTest, CardDrawnOnlyAtTheEndAndNeverWhenListening)
{
    scoring.right = 5;
    scoring.expected = 5;
    ResultPanel panel (&lesson, &scoring);
    // The size must be set before the card is measured, since the card is centred in the panel.
    panel.setSize (800, 400);
    const auto centre = panel.cardBounds().getCentre();
    // A point just inside the card, away from the centred text, so it shows plain background. The
    // centre serves the cases where nothing may be drawn.
    const auto corner = panel.cardBounds().getTopLeft() + juce::Point<float> (20.0f, 8.0f);

    struct Case
    {
        int mode;
        bool finished, drawn;
    };
    for (const auto& c :
         { Case{ Lesson::waitMode, false, false }, Case{ Lesson::waitMode, true, true },
           Case{ Lesson::realTimeMode, true, true }, Case{ Lesson::listenMode, true, false } })
    {
        SCOPED_TRACE (c.mode);
        lesson.mode = c.mode;
        lesson.finished = c.finished;
        const auto image = snapshotAndKeep (panel, "_" + juce::String (c.mode) + (c.finished ? "_end" : ""));
        if (c.drawn)
        {
            EXPECT_COLOUR_NEAR (pixel (image, corner.x, corner.y), theme::panelBackground);
            // Only the top 64 pixels of the card are searched, so ink from the lower lines cannot
            // stand in for a missing headline.
            EXPECT_GT (pixelsOf (image, panel.cardBounds().toNearestInt().withHeight (64), theme::ink), 20);
        }
        else
            EXPECT_TRUE (pixel (image, centre.x, centre.y).isTransparent());
    }
}
} // namespace
