#include "FallingNotesStage.h"

#include "i18n/Translation.h"
#include "look/Theme.h"
#include "viewshot/ViewKinds.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace viewtest;

namespace
{
struct FallingNotesViewTest : ::testing::Test, FallingStage
{
    void SetUp() override { i18n::setLanguage ("fr"); }
    void TearDown() override { i18n::setLanguage ("fr"); }
};

// Beats: a window of 3 beats at 60 per minute over the view's height.
TEST_F (FallingNotesViewTest, PaintsTheBackgroundLanesBarsAndHitLineInTheirColours)
{
    // Waiting mode at beat 1.5: the notes at 0 were played (hit), the one at 2 is expected, 64
    // at 2.5 waits. The keyboard frames 55..72, so 69 has an empty lane.
    show (
        songOf ({ { 0.0, 2.0, 60 }, { 2.0, 0.5, 62 }, { 2.5, 0.5, 64 }, { 0.0, 0.1, 55 }, { 0.0, 0.1, 72 } }),
        sceneAt (1.5));
    paint();
    const float h = (float) view->getHeight();

    // Gradient ends: the top row, and a row half-way (above the shade) against a mix.
    EXPECT_COLOUR_NEAR (backgroundAt (69, 0.0f), juce::Colour (FallingNotesView::backgroundTop));
    const float middle = std::floor (h / 2.0f);
    EXPECT_COLOUR_NEAR (backgroundAt (69, middle),
                        testcolours::mix (FallingNotesView::backgroundTop, FallingNotesView::backgroundBottom,
                                          (middle + 0.5f) / h));

    // The waiting bar, in its palette colour, in the lane of its key (above its name).
    const auto& notes = lesson().song.notes;
    const auto& waiting = notes[4]; // sorted: 55, 60, 72 at 0, then 62, 64
    ASSERT_EQ (waiting.pitch, 64);
    const float waitingY = yOf (3.0) + 6.0f;
    EXPECT_COLOUR_NEAR (at (freeX (64), waitingY), paletteColour (waiting));
    EXPECT_COLOUR_NEAR (at (freeX (65), waitingY), backgroundAt (69, waitingY));

    // The hit bar (60, ending at beat 2): brightened, at 75 % over the background.
    const float hitY = yOf (2.0) + 6.0f;
    EXPECT_COLOUR_NEAR (
        at (freeX (60), hitY),
        over (backgroundAt (69, hitY), paletteColour (notes[1]).brighter (0.35f).withAlpha (0.75f)));

    // The hit line: white at 0.55 over the darkest row of the shade.
    const float x = freeX (69);
    EXPECT_COLOUR_NEAR (at (x, h - 1.0f), over (at (x, h - 3.0f), juce::Colours::white.withAlpha (0.55f)));
    EXPECT_GT (at (x, h - 1.0f).getBrightness(), at (x, h - 3.0f).getBrightness() + 0.3f);
}

TEST_F (FallingNotesViewTest, AMissedBarIsDangerRedAndAShortNoteStillShowsSixPixels)
{
    // Real time at beat 1: the note at 0 passed unplayed; 67 is expected next, and the very
    // short note at 2 waits.
    show (songOf (
              { { 0.0, 2.0, 62 }, { 1.5, 0.1, 67 }, { 2.0, 0.01, 65 }, { 0.0, 0.1, 55 }, { 0.0, 0.1, 72 } }),
          sceneAt (1.0, Lesson::realTimeMode));
    ASSERT_EQ (lesson().noteState (1), Lesson::missed); // 62 after 55
    paint();

    const float missedY = yOf (2.0) + 6.0f;
    EXPECT_COLOUR_NEAR (at (freeX (62), missedY),
                        over (backgroundAt (69, missedY), theme::danger.withAlpha (0.8f)));

    // The short note's bar: 6 pixels up from the y of its start.
    const float bottom = yOf (2.0), x = freeX (65);
    int rows = 0;
    for (float y = bottom - 14.0f; y < bottom + 4.0f; y += 1.0f)
        rows += near (at (x, y), backgroundAt (69, y), 6) ? 0 : 1;
    EXPECT_NEAR (rows, 6, 1);
}

TEST_F (FallingNotesViewTest, ALongNoteStartedBeforeTheWindowIsDrawnInAFirstPaint)
{
    // A whole note started two beats before the position, and later short notes: a first
    // paint, with no advance, must still look back by the whole note's length.
    show (songOf ({ { 0.0, 4.0, 60 }, { 1.9, 0.1, 64 }, { 2.5, 0.25, 67 }, { 0.0, 0.1, 72 } }),
          sceneAt (2.0, Lesson::listenMode));
    paint();
    const float y = yOf (3.0);
    const auto sounding = paletteColour (lesson().song.notes[0]);
    EXPECT_COLOUR_NEAR (at (freeX (60), y), sounding);
}

TEST_F (FallingNotesViewTest, PedalNotesFallInTheOctaveBelowTheSplit)
{
    // D1 on the pedals under a split at C3 (48) falls on D2 (38).
    show (songOf ({ { 2.0, 1.0, 26, 2 }, { 0.0, 0.5, 60 }, { 0.0, 0.1, 24 } }),
          sceneAt (0.0, Lesson::waitMode, Lesson::practiseHandsAndPedals));
    lesson().pedalSplit = 48;
    EXPECT_EQ (view->displayPitch (lesson().song.notes[2]), 38);
    paint();

    const float y = yOf (2.5);
    const auto pedal = paletteColour (lesson().song.notes[2]);
    EXPECT_COLOUR_NEAR (at (freeX (38), y), pedal);
    EXPECT_FALSE (near (at (freeX (26), y), pedal, 6));
}

TEST_F (FallingNotesViewTest, TempoAndSpeedZeroCountAsNinetyAndOne)
{
    show (songOf ({ { 0.0, 1.0, 60 } }));
    const struct
    {
        double tempo, speed, lookAhead, beats;
    } cases[] = {
        { 0.0, 0.0, 3.0, 4.5 },   { 90.0, 1.0, 3.0, 4.5 },
        { 120.0, 0.5, 3.0, 3.0 }, { 60.0, 1.0, 1.0, 1.5 }, // look-ahead clamped to 1.5 .. 6 seconds
        { 60.0, 1.0, 10.0, 6.0 },
    };
    for (const auto& c : cases)
    {
        lesson().song.tempo = c.tempo;
        lesson().speed = c.speed;
        view->lookAheadSeconds = c.lookAhead;
        const auto window = view->currentWindow();
        EXPECT_DOUBLE_EQ (window.beats, c.beats) << c.tempo << " " << c.speed << " " << c.lookAhead;
        EXPECT_EQ (window.hitLineY, (float) view->getHeight());
    }
}

TEST_F (FallingNotesViewTest, TheEffectsToggleSitsLeftOrRightByTheWritingDirection)
{
    const struct
    {
        const char* language;
        bool right;
    } cases[] = { { "fr", false }, { "ar", true } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (i18n::setLanguage (c.language));
        show (songOf ({ { 0.0, 1.0, 60 } }));
        const auto& toggle = view->effectsToggle;
        EXPECT_EQ (toggle.getButtonText(), i18n::translate ("Effets"));
        const int w = juce::roundToInt (juce::Font (15.0f).getStringWidthFloat (toggle.getButtonText())) + 40;
        EXPECT_EQ (toggle.getBounds(),
                   juce::Rectangle<int> (c.right ? view->getWidth() - w - 10 : 10, 6, w, 26))
            << c.language;
        EXPECT_TRUE (toggle.getToggleState());
    }
}

TEST_F (FallingNotesViewTest, TheVisibleRangeIsFoundBySearchingAroundThePosition)
{
    // Notes every half beat over 1000 beats; one long note far back.
    Song song;
    song.tempo = 60.0;
    for (int i = 0; i < 2000; ++i)
        song.notes.push_back ({ i * 0.5, 0.25, 60 + i % 12, 0, 0 });
    song.notes[10].length = 20.0; // starts at 5, sounds to 25
    show (song, sceneAt (24.0, Lesson::listenMode));

    FallingNotesView::Window window;
    window.position = 24.0;
    window.beats = 3.0;
    const auto [first, end] = view->visibleNoteRange (window, view->longestNote(), 0.5);
    EXPECT_DOUBLE_EQ (view->longestNote(), 20.0);
    EXPECT_EQ (first, 7u); // start >= 24 - 0.5 - 20 = 3.5
    EXPECT_EQ (end, 55u);  // start <= 27
}
} // namespace

namespace
{
TEST_F (FallingNotesViewTest, TheViewKindLaysTheNotesOverTheKeyboardWithHeldKeysColoured)
{
    const auto* kind = findViewKind ("falling");
    ASSERT_NE (kind, nullptr);

    // 60 played at beat 0 and still held; 64 comes next.
    ViewSceneSettings settings;
    settings.pressed = { 60 };
    ViewScene sceneHeld (songOf ({ { 0.0, 1.0, 60 }, { 1.0, 1.0, 64 } }), settings);
    auto built = kind->build (sceneHeld, 900, 400);
    auto* shotBuilt = dynamic_cast<FallingNotesShot*> (built.get());
    ASSERT_NE (shotBuilt, nullptr);
    EXPECT_EQ (built->getBounds(), juce::Rectangle<int> (0, 0, 900, 400));
    EXPECT_EQ (shotBuilt->view->getBottom(), shotBuilt->panel->getY());
    EXPECT_EQ (shotBuilt->panel->getBottom(), 400);

    const auto held = shotBuilt->panel->keys.hitColourProvider (60);
    ASSERT_TRUE (held.has_value());
    EXPECT_EQ (*held, keycolours::colourFor (keycolours::defaultPalette(), 60, 0, 0, {}));
    EXPECT_FALSE (shotBuilt->panel->keys.hitColourProvider (64).has_value());
}
} // namespace
