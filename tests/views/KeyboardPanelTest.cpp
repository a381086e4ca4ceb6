/*
 * Drives a KeyboardPanel through its functions and controls and checks which stretch of the
 * keyboard it frames. The panel has a target window, which requests change, and a shown window,
 * which either jumps to the target or eases there as advance() is called. Most tests first call
 * setView and then setSongRange, without animation, to reach a known window, then act and compare.
 * The second fixture builds the panel through its view kind instead, and checks the layout of the
 * controls and the painted pixels.
 */
#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "look/Theme.h"
#include "views/KeyboardPanel.h"
#include "viewshot/ViewKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace mv;
using namespace viewtest;

namespace
{
constexpr double tick = 1.0 / 60.0;

struct KeyboardPanelTest : ::testing::Test
{
    // C4, D4, then C7 a beat apart: the lesson waits on each in turn.
    ViewScene scene{ songOf ({ { 0.0, 1.0, 60 }, { 1.0, 1.0, 62 }, { 2.0, 1.0, 96 } }) };
    // Declared after the scene because it is constructed from the scene's keyboard state and
    // lesson: members are built in this order and destroyed in reverse.
    KeyboardPanel panel{ scene.keyboardState, scene.lesson };
    int announced = 0;

    KeyboardPanelTest()
    {
        panel.setBounds (0, 0, 1280, 242);
        panel.onZoomChanged = [this] { ++announced; };
    }

    // Windows are measured in white keys from the lowest A, so the whole keyboard is { 0, 52 }, C4
    // starts at 23 and C7 at 44.
    void expectTarget (keywindow::Window expected, double tolerance = 1e-9)
    {
        EXPECT_NEAR (panel.targetWindow().start, expected.start, tolerance);
        EXPECT_NEAR (panel.targetWindow().width, expected.width, tolerance);
    }

    void run (double seconds)
    {
        // The small margin stops rounding errors that build up in t from adding one tick too many,
        // which matters to the tests that stop just short of five seconds.
        for (double t = 0.0; t < seconds - 1e-9; t += tick)
            panel.advance (tick);
    }
};

TEST_F (KeyboardPanelTest, FramesTheSongRangeWhenFittedAndCentresItAtTheZoomOtherwise)
{
    // The cases share one panel and run in order: the last one, without a range, expects the
    // window left by the case before it. Notes 60 to 72 cover the white keys from 23 to 31, with
    // their middle at 27, so a width of 22 starts at 27 - 11 = 16.
    const struct
    {
        bool fit;
        int zoom, low, high;
        keywindow::Window target;
    } cases[] = {
        { true, 22, 60, 62, { 18.0, 11.0 } },  // narrower than 7 white keys: 11
        { true, 22, 23, 106, { 0.0, 52.0 } },  // wider than 48: all 52
        { true, 22, 72, 60, { 0.0, 52.0 } },   // no range
        { false, 22, 60, 72, { 16.0, 22.0 } }, // centred at the zoom
        { false, 22, 72, 60, { 16.0, 22.0 } }, // no range: the window stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.low) + ".." + std::to_string (c.high));
        panel.setView (c.fit, c.zoom);
        panel.setSongRange (c.low, c.high, false);
        expectTarget (c.target);
        EXPECT_EQ (panel.shownWindow(), panel.targetWindow());
    }
    EXPECT_EQ (announced, 0);

    // Animated, the shown window eases toward the target and lands on it.
    panel.setView (true, 22);
    panel.setSongRange (60, 62, false);
    panel.setSongRange (21, 108, true);
    EXPECT_EQ (panel.shownWindow().width, 11.0);
    panel.advance (tick);
    EXPECT_GT (panel.shownWindow().width, 11.0);
    EXPECT_LT (panel.shownWindow().width, 52.0);
    run (1.0);
    EXPECT_EQ (panel.shownWindow(), (keywindow::Window{ 0.0, 52.0 }));
}

TEST_F (KeyboardPanelTest, ButtonsAreDisabledAtTheirLimits)
{
    // Zooming stops at widths 52 and 11, scrolling at either end of the keyboard. Notes 21 and 22
    // cannot be centred in 11 keys, because the window would start below 0; it is held at 0, and
    // the bass button goes off while the treble one stays on.
    const struct
    {
        bool fit;
        int zoom, low, high;
        bool minus, plus, bass, treble;
        int slider;
    } cases[] = {
        { false, 52, 60, 72, false, true, false, false, 52 },
        { false, 11, 21, 22, true, false, false, true, 11 },
        { false, 11, 107, 108, true, false, true, false, 11 },
        { false, 22, 60, 72, true, true, true, true, 22 },
        { true, 22, 60, 62, true, false, true, true, 11 }, // the framed width, not the setting's
        { true, 22, 21, 108, false, true, false, false, 52 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.zoom) + " " + std::to_string (c.low));
        panel.setView (c.fit, c.zoom);
        panel.setSongRange (c.low, c.high, false);
        EXPECT_EQ (panel.zoomOutButton.isEnabled(), c.minus);
        EXPECT_EQ (panel.zoomInButton.isEnabled(), c.plus);
        EXPECT_EQ (panel.scrollDownButton.isEnabled(), c.bass);
        EXPECT_EQ (panel.scrollUpButton.isEnabled(), c.treble);
        EXPECT_EQ (panel.zoomSlider.getValue(), c.slider);
    }
}

TEST_F (KeyboardPanelTest, ALearnersZoomWhileFittedTurnsFittingOffAndAnnouncesOnce)
{
    // Each action starts from the fitted width of 12. The wheel multiplies it by exp (0.65),
    // giving 22.99, so 23; magnifying by 0.5 gives 12 / 0.5 = 24; the pinch halves the finger
    // distance from 100 to 50 pixels and gives 24 as well. The step inwards ends at the narrowest
    // width, 11.
    const struct
    {
        const char* name;
        std::function<void (KeyboardPanel&)> act;
        int width; ///< zoom after the action (the range 60..72 is framed on 12 keys)
    } cases[] = {
        { "minus", [] (KeyboardPanel& p) { p.stepZoom (-1); }, 15 },
        { "plus", [] (KeyboardPanel& p) { p.stepZoom (+1); }, 11 },
        { "slider", [] (KeyboardPanel& p) { p.zoomSlider.setValue (30.0, juce::sendNotificationSync); }, 30 },
        { "ctrl+wheel", [] (KeyboardPanel& p) { p.wheelAt (100.0f, 0.0, -1.0, true); }, 23 },
        { "magnify", [] (KeyboardPanel& p) { p.magnifyAt (100.0f, 0.5); }, 24 },
        { "pinch",
          [] (KeyboardPanel& p)
          {
              p.touchDown (0, { 500.0f, 200.0f });
              p.touchDown (1, { 600.0f, 200.0f });
              p.touchMoved (1, { 550.0f, 200.0f });
          },
          24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.setView (true, 22);
        panel.setSongRange (60, 72, false);
        // The count is cleared after the set-up, so that what is checked below comes from the
        // action alone.
        announced = 0;
        c.act (panel);
        EXPECT_EQ (announced, 1);
        EXPECT_FALSE (panel.fitsToSong());
        EXPECT_FALSE (panel.fitToggle.getToggleState());
        EXPECT_EQ (panel.zoom(), c.width);
        EXPECT_EQ (panel.zoomSlider.getValue(), std::round (panel.targetWindow().width));
        // Lifts the fingers that the pinch case leaves down, so that no gesture is in progress
        // when the checks after the loop begin.
        panel.touchUp (0);
        panel.touchUp (1);
    }

    // A zoom that leaves the width alone changes nothing; unfitted, a move within the same
    // whole zoom is not announced.
    panel.setView (true, 22);
    panel.setSongRange (60, 72, false);
    announced = 0;
    // The slider already stands at 12, so this announces nothing; the one announcement is for the
    // step to 15.
    panel.zoomSlider.setValue (12.0, juce::sendNotificationSync);
    panel.stepZoom (-1);
    EXPECT_EQ (announced, 1);
    // Widens the window to about 15.1 keys, which still rounds to 15: the window moves, but the
    // zoom that listeners are told about is the same.
    panel.wheelAt (100.0f, 0.0, -0.01, true);
    EXPECT_EQ (announced, 1);
    EXPECT_NE (panel.targetWindow().width, 15.0);
}

TEST_F (KeyboardPanelTest, FullKeyboardAndTheFitToggleAlwaysAnnounce)
{
    panel.setView (false, 52);
    // The keyboard is already shown in full, yet the request counts as the learner's choice and is
    // announced.
    panel.showFullKeyboard();
    EXPECT_EQ (announced, 1);
    EXPECT_EQ (panel.zoom(), 52);
    EXPECT_EQ (panel.shownWindow(), (keywindow::Window{ 0.0, 52.0 }));

    panel.setView (true, 22);
    panel.setSongRange (60, 72, false);
    panel.showFullKeyboard();
    EXPECT_EQ (announced, 2);
    EXPECT_FALSE (panel.fitsToSong());

    // Back on: framed again, the shown window easing there.
    panel.fitToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (announced, 3);
    EXPECT_TRUE (panel.fitsToSong());
    expectTarget ({ 21.0, 12.0 });
    EXPECT_EQ (panel.shownWindow().width, 52.0);

    // Off: the zoom is what is shown.
    panel.fitToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (announced, 4);
    // No advance() has run since the toggle went on, when 52 keys were still shown. The 12 is
    // therefore the width of the target, and it has replaced the 22 given to setView.
    EXPECT_EQ (panel.zoom(), 12);
}

TEST_F (KeyboardPanelTest, TheStripCentresOnAClickOutsideTheWindowAndKeepsTheGrabInside)
{
    panel.setView (false, 22);
    panel.setSongRange (60, 72, false); // (16, 22): keys 16 to 38
    auto& strip = panel.rangeStrip;
    ASSERT_TRUE (strip.isVisible());
    // Converts a white-key position to strip pixels. The result is a float, which is why the strip
    // checks use the wider tolerance of 1e-4.
    const auto xOf = [&] (double whiteKeys) { return (float) (whiteKeys / 52.0 * strip.getWidth()); };

    strip.pressAt (xOf (20.0)); // 7 keys left of the centre: nothing moves
    expectTarget ({ 16.0, 22.0 }, 1e-4);
    // The grabbed point stays under the pointer: moving it from 20 to 25 shifts the window by 5,
    // from 16 to 21.
    strip.dragTo (xOf (25.0));
    expectTarget ({ 21.0, 22.0 }, 1e-4);
    EXPECT_EQ (panel.shownWindow(), panel.targetWindow());

    // Centring on 8 asks for 8 - 11 = -3, which is held at 0. Centring on 40 gives 29, just inside
    // the last possible start, 52 - 22 = 30.
    strip.pressAt (xOf (8.0)); // outside: centred on the click, clamped
    expectTarget ({ 0.0, 22.0 }, 1e-4);
    strip.pressAt (xOf (40.0));
    expectTarget ({ 29.0, 22.0 }, 1e-4);
}

TEST_F (KeyboardPanelTest, TheWheelScrollsAndCtrlWheelZoomsAboutThePointer)
{
    panel.setView (false, 22);
    panel.setSongRange (60, 72, false); // (16, 22)
    // Half a unit of wheel moves four white keys towards the bass. The width is unchanged, so
    // nothing is announced.
    panel.wheelAt (640.0f, 0.0, 0.5, false);
    expectTarget ({ 12.0, 22.0 });
    EXPECT_EQ (announced, 0);

    // A quarter of the way across, the pointer is over position 12 + 22 / 4 = 17.5. After zooming
    // to about 11.49 keys the window must start near 14.63 for that position to stay under it.
    const float x = 320.0f;
    const auto keyUnder = [&] { return panel.shownWindow().start + x / 1280.0 * panel.shownWindow().width; };
    const double before = keyUnder();
    panel.wheelAt (x, 0.0, 1.0, true);
    EXPECT_NEAR (panel.targetWindow().width, 22.0 / std::exp (0.65), 1e-9);
    EXPECT_NEAR (keyUnder(), before, 1e-9);
    EXPECT_EQ (announced, 1);
}

TEST_F (KeyboardPanelTest, APinchLocksTheKeysReleasesNotesAndKeepsTheKeyUnderTheFingers)
{
    panel.setView (false, 22);
    panel.setSongRange (60, 72, false); // (16, 22)
    scene.keyboardState.noteOn (1, 64, 1.0f);

    panel.touchDown (0, { 600.0f, 200.0f });
    panel.touchDown (1, { 700.0f, 200.0f });
    panel.touchMoved (1, { 710.0f, 205.0f }); // inside the dead zone
    EXPECT_FALSE (panel.keys.inputLocked);
    EXPECT_TRUE (scene.keyboardState.isNoteOn (1, 64));
    expectTarget ({ 16.0, 22.0 });

    // Position under the midpoint of the two fingers, about 27.17, worked out from the window
    // before the pinch changes it.
    const double keyUnder = 16.0 + 650.0 / 1280.0 * 22.0;
    panel.touchMoved (0, { 450.0f, 200.0f });
    panel.touchMoved (1, { 850.0f, 200.0f }); // four times as far apart, same midpoint
    EXPECT_TRUE (panel.isPinching());
    EXPECT_TRUE (panel.keys.inputLocked);
    // The note sounding from before the gesture must end when the pinch begins, as the locked keys
    // no longer take part in playing.
    EXPECT_FALSE (scene.keyboardState.isNoteOn (1, 64));
    // Four times the distance asks for 22 / 4 = 5.5 keys, which is held at the narrowest width,
    // 11.
    EXPECT_NEAR (panel.targetWindow().width, 11.0, 1e-9);
    EXPECT_NEAR (panel.shownWindow().start + 650.0 / 1280.0 * 11.0, keyUnder, 1e-9);

    panel.touchUp (1);
    // One finger is still down, and unlocking now would let the rest of the gesture play keys.
    EXPECT_TRUE (panel.keys.inputLocked);
    panel.touchUp (0);
    EXPECT_FALSE (panel.keys.inputLocked);

    // Following waits five seconds after the fingers lift.
    const auto window = panel.targetWindow();
    scene.press (60);
    scene.press (62);
    run (4.9);
    EXPECT_EQ (panel.targetWindow(), window);
    run (0.2);
    // C7 takes 44 to 45, and two keys of margin end the window at 47, so it starts at 47 - 11 =
    // 36.
    expectTarget ({ 36.0, 11.0 });
}

TEST_F (KeyboardPanelTest, FollowsTheExpectedNotesWithAMarginButNotJustAfterAnArrow)
{
    panel.setView (false, 11);
    panel.setSongRange (60, 60, false); // (18, 11)
    // C4, at 23, is well inside 18 to 29, so following has no reason to move the window.
    panel.advance (tick);
    expectTarget ({ 18.0, 11.0 });

    scene.press (60);
    scene.press (62);
    ASSERT_EQ (scene.lesson.expectedPitches(), std::vector<int> ({ 96 }));
    panel.advance (tick);
    expectTarget ({ 36.0, 11.0 }); // C7 (44) with two keys to its right

    // Easing: strictly between until within 0.01, then exactly on the target.
    int ticks = 1;
    // The limit on ticks ends the loop if the window does not land; the check after it then fails
    // instead of the test hanging.
    while (!(panel.shownWindow() == panel.targetWindow()) && ticks < 120)
    {
        EXPECT_LT (panel.shownWindow().start, 36.0);
        EXPECT_GT (36.0 - panel.shownWindow().start, 0.01 - 1e-12);
        panel.advance (tick);
        ++ticks;
    }
    EXPECT_LT (ticks, 60);
    EXPECT_EQ (panel.shownWindow(), panel.targetWindow());

    // An arrow press holds the window for five seconds.
    panel.scrollBy (-7.0);
    expectTarget ({ 29.0, 11.0 });
    scene.press (96);
    run (4.9);
    expectTarget ({ 29.0, 11.0 });
}

TEST_F (KeyboardPanelTest, SnapToExpectedJumpsAtOnce)
{
    panel.setView (false, 11);
    panel.setSongRange (96, 96, false);
    panel.snapToExpected();
    // Reached from the right, the key ends up near the left edge, 23 - 2 = 21, whereas the test
    // above reaches C7 from the left and finds it near the right edge.
    expectTarget ({ 21.0, 11.0 }); // C4 (23) two keys from the left edge
    EXPECT_EQ (panel.shownWindow(), panel.targetWindow());
}

//==============================================================================
struct KeyboardPanelLayout : ::testing::Test
{
    ViewScene scene{ songOf ({ { 0.0, 1.0, 60 }, { 1.0, 1.0, 67 } }) };
    std::unique_ptr<juce::Component> shown;
    // Points to a child of shown, so it is good only until the next build() replaces that
    // component.
    KeyboardPanel* panel = nullptr;

    void build (int width, int height)
    {
        shown = findViewKind ("panel")->build (scene, width, height);
        panel = dynamic_cast<KeyboardPanel*> (shown->getChildComponent (0));
        ASSERT_NE (panel, nullptr);
    }

    int fitWidth() const
    {
        // Measures the translated label, so the expected width follows the language in use. The
        // layout test places the buttons on the right by counting leftwards from this width.
        const auto text = juce::Font (15.0f).getStringWidthFloat (i18n::translate ("Ajuster au morceau"));
        return std::clamp ((int) std::ceil (text) + 36, 130, 320);
    }
};

TEST_F (KeyboardPanelLayout, TheBarIsAtTheTopOrBelowTheKeysUnderTheFallingNotes)
{
    const struct
    {
        int width;
        bool fullKeyboard, strip;
    } cases[] = { { 1280, true, true }, { 560, false, true }, { 330, false, false } };

    for (const auto& c : cases)
        for (const bool under : { false, true })
        {
            SCOPED_TRACE (std::to_string (c.width) + (under ? " under" : ""));
            build (c.width, 242);
            panel->setUnderFallingNotes (under);
            // The bar takes 42 of the 242 pixels, which leaves at most 200 for the keys, above it
            // or below it.
            const int barTop = under ? 242 - 42 : 0;

            EXPECT_EQ (panel->fitToggle.getBounds(),
                       juce::Rectangle<int> (c.width - fitWidth(), barTop + 5, fitWidth(), 32));
            EXPECT_EQ (panel->zoomInButton.getRight(), c.width - fitWidth() - 8);
            EXPECT_EQ (panel->scrollDownButton.getBounds(), juce::Rectangle<int> (0, barTop + 5, 30, 32));
            EXPECT_EQ (panel->fullKeyboardButton.isVisible(), c.fullKeyboard);
            EXPECT_EQ (panel->rangeStrip.isVisible(), c.strip);
            if (c.strip)
            {
                EXPECT_EQ (panel->scrollUpButton.getX(), panel->rangeStrip.getRight() + 4);
            }
            if (c.fullKeyboard)
            {
                EXPECT_EQ (panel->fullKeyboardButton.getRight(), panel->zoomSlider.getX() - 8);
            }

            if (under)
                EXPECT_EQ (panel->keys.getY(), 0);
            else
                EXPECT_EQ (panel->keys.getBottom(), 242);
            EXPECT_LE (panel->keys.getHeight(), 242 - 42);
        }
}

TEST_F (KeyboardPanelLayout, TheStripShowsTheVisibleWindowAndTheKeysAreWhereKeyBoundsInSays)
{
    for (const int width : { 1280, 700 })
    {
        SCOPED_TRACE (width);
        build (width, 242);
        const auto image = snapshotAndKeep (*shown, juce::String (width));

        // The strip's window, away from its outline, the song range and the ticks.
        const auto& strip = panel->rangeStrip;
        const double u = strip.getWidth() / 52.0;
        const float x = (float) (strip.getX() + (strip.viewStart + strip.viewWidth / 2.0) * u);
        const float y = (float) strip.getY() + 3.0f + 2.0f;
        // Layers are blended in painting order: the strip's faint white over the background, then
        // the accent of the window over that result.
        const auto expected = over (over (theme::darkBackground, juce::Colours::white.withAlpha (0.1f)),
                                    theme::accent.withAlpha (0.55f));
        EXPECT_COLOUR_NEAR (pixel (image, x, y), expected);
        // Outside the window: the bare strip.
        const float outside = (float) (strip.getX() + (strip.viewStart + strip.viewWidth + 1.5) * u);
        EXPECT_COLOUR_NEAR (pixel (image, outside, y),
                            over (theme::darkBackground, juce::Colours::white.withAlpha (0.1f)));

        // Middle C is expected: filled, and the keys beside it plain white, at keyBoundsIn.
        const auto c4 = panel->keyBoundsIn (*shown, 60);
        const float lowY = c4.getBottom() - 6.0f;
        const juce::Colour white (KeyboardView::whiteKeyBase);
        EXPECT_FALSE (near (pixel (image, c4.getX() + 6.0f, lowY), white, 10));
        EXPECT_FALSE (near (pixel (image, c4.getRight() - 6.0f, lowY), white, 10));
        EXPECT_COLOUR_NEAR (pixel (image, c4.getX() - 6.0f, lowY), white);
        EXPECT_COLOUR_NEAR (pixel (image, c4.getRight() + 6.0f, lowY), white);
    }
}
} // namespace
