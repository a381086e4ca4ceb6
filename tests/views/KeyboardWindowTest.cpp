/*
 * Checks the arithmetic behind a movable view of an 88-key piano, held as a start and a width in
 * white keys from 0 (left edge of A0) to 52 (right edge of C8). Notes become white-key indices,
 * and framing, zooming, scrolling and pinching turn these or an earlier window into a new one. The
 * expected results stay at least 11 keys wide and inside 0 to 52. The functions are called with
 * plain values, so the tests need no set-up or order.
 */
#include "views/KeyboardWindow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mv::keywindow;

namespace
{
void expectWindow (Window actual, Window expected)
{
    EXPECT_NEAR (actual.start, expected.start, 1e-9);
    EXPECT_NEAR (actual.width, expected.width, 1e-9);
}

TEST (KeyboardWindow, WhiteKeyIndexCountsWhiteKeysFromA0AndClampsToTheKeyboard)
{
    const struct
    {
        // A black key takes the index of the white key below it, so 61 gives 23 like 60. C4 is 23
        // because A0 and B0 come first, then three octaves of seven. Notes 0 and 127 lie off the
        // piano and land on its end keys.
        int note, index;
    } cases[] = {
        { 21, 0 },  { 22, 0 },  { 23, 1 },  { 24, 2 },   { 60, 23 }, { 61, 23 },  { 64, 25 },
        { 65, 26 }, { 71, 29 }, { 72, 30 }, { 108, 51 }, { 0, 0 },   { 127, 51 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (whiteKeyIndex (c.note), c.index) << c.note;
}

TEST (KeyboardWindow, ClampingLimitsTheWidthThenTheStart)
{
    // The width has to be settled first because the largest start depends on it: a width of 20
    // allows a start up to 52 - 20 = 32, and a width of 80 becomes 52, which leaves only 0.
    expectWindow (clampWindow ({ -3.0, 5.0 }), { 0.0, 11.0 });
    expectWindow (clampWindow ({ 45.0, 20.0 }), { 32.0, 20.0 });
    expectWindow (clampWindow ({ 10.0, 80.0 }), { 0.0, 52.0 });
    expectWindow (clampWindow ({ 12.5, 22.0 }), { 12.5, 22.0 });
}

TEST (KeyboardWindow, FramingASongRangeKeepsTwoKeysEachSideWithinElevenToFiftyTwo)
{
    const struct
    {
        int low, high;
        Window framed;
    } cases[] = {
        { 60, 62, { 18.0, 11.0 } },   // 2 white keys: framed on 11 (centre 24.5)
        { 60, 72, { 21.0, 12.0 } },   // C4..C5 spans 23..31, plus 2 each side
        { 28, 100, { 2.0, 47.0 } },   // E1..E7 covers 4..47
        { 23, 106, { 0.0, 52.0 } },   // 49 white keys, wider than 48: all 52
        { 100, 108, { 41.0, 11.0 } }, // at the top: pushed back inside
        { 70, 60, { 0.0, 52.0 } },    // no range
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.low) + ".." + std::to_string (c.high));
        expectWindow (frameRange (c.low, c.high), c.framed);
    }
}

TEST (KeyboardWindow, ZoomStepsSkipToTheNextStepAtLeastHalfAKeyAway)
{
    const struct
    {
        double width;
        int direction;
        // Direction -1 widens and +1 narrows. From 21.6, step 22 is only 0.4 away and would hardly
        // show, so widening goes on to 29. At 52 and 11 there is no further step and the width
        // stays.
        double step;
    } cases[] = {
        { 27.3, -1, 29.0 }, { 27.3, +1, 22.0 }, { 52.0, -1, 52.0 }, { 11.0, +1, 11.0 }, { 22.0, -1, 29.0 },
        { 22.0, +1, 15.0 }, { 21.6, -1, 29.0 }, { 22.4, +1, 15.0 }, { 11.0, -1, 15.0 }, { 51.7, +1, 44.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (stepZoom (c.width, c.direction), c.step) << c.width << " " << c.direction;
}

TEST (KeyboardWindow, KeepVisibleMovesTheLeastToKeepAMarginOrCentresWhatCannotFit)
{
    // C4 is white key 23 (covering 23..24), C5 30, C3 16, C6 37.
    const struct
    {
        const char* name;
        Window window;
        std::vector<int> pitches;
        // With a margin of 2, C5 ends at 31 and needs the right edge at 33, so a 20-key window
        // starts at 13. C3 to C6 covers 16..38, too much for 11 keys, so the window centres on 27
        // and starts at 21.5.
        Window kept;
    } cases[] = {
        { "no pitches", { 10.0, 20.0 }, {}, { 10.0, 20.0 } },
        { "inside with margin", { 15.0, 20.0 }, { 60, 64 }, { 15.0, 20.0 } },
        { "below", { 22.0, 20.0 }, { 60 }, { 21.0, 20.0 } },
        { "above", { 0.0, 20.0 }, { 72 }, { 13.0, 20.0 } },
        { "too wide: centred", { 0.0, 11.0 }, { 84, 48 }, { 21.5, 11.0 } },
        { "near A0: clamped", { 5.0, 20.0 }, { 21 }, { 0.0, 20.0 } },
        { "near C8: clamped", { 5.0, 20.0 }, { 108 }, { 32.0, 20.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectWindow (keepVisible (c.window, c.pitches, 2.0), c.kept);
    }
}

TEST (KeyboardWindow, ZoomAboutAPointKeepsTheKeyUnderItInPlace)
{
    const Window window{ 10.0, 22.0 };
    for (const double fraction : { 0.0, 0.25, 0.5, 1.0 })
    {
        const auto zoomed = zoomAbout (window, fraction, 2.0);
        EXPECT_NEAR (zoomed.width, 11.0, 1e-9);
        // The key under the point is start + fraction * width. At 0.25 it is 15.5 before the zoom,
        // and the halved window must start at 12.75 to leave it there. None of these fractions
        // reaches a keyboard end, where clamping would shift the key.
        EXPECT_NEAR (zoomed.start + fraction * zoomed.width, window.start + fraction * window.width, 1e-9)
            << fraction;
    }
    expectWindow (zoomAbout (window, 0.5, 0.1), { 0.0, 52.0 });
    expectWindow (zoomAbout (window, 3.0, 2.0), { 21.0, 11.0 }); // the fraction is clamped to 1
    EXPECT_NEAR (wheelZoomFactor (1.0), std::exp (0.65), 1e-12);
    // exp (-65) is practically zero, so the factor has a floor of 0.001.
    EXPECT_NEAR (wheelZoomFactor (-100.0), 0.001, 1e-12);
}

TEST (KeyboardWindow, TheWheelScrollsEightKeysPerUnitOfItsLargerDelta)
{
    const Window window{ 10.0, 22.0 };
    // A positive delta moves the window left: 0.5 * 8 takes the start from 10 to 6. The delta is
    // picked by magnitude, so -1.0 beats 0.2 in the next case.
    expectWindow (wheelScroll (window, 0.0, 0.5), { 6.0, 22.0 });
    expectWindow (wheelScroll (window, -1.0, 0.2), { 18.0, 22.0 });
    expectWindow (wheelScroll (window, 0.1, -0.25), { 12.0, 22.0 });
    expectWindow (wheelScroll (window, 0.0, -10.0), { 30.0, 22.0 });
}

TEST (KeyboardWindow, APinchScalesTheWidthByTheFingersAndKeepsTheKeyUnderThem)
{
    const Window start{ 10.0, 22.0 };
    // Fingers twice as far apart, the midpoint still at the middle of a 1280-pixel panel.
    expectWindow (pinchWindow (start, 640.0f, 100.0f, 640.0f, 200.0f, 1280.0f), { 15.5, 11.0 });
    // Half as far apart, the fingers moved from 320 to 640 pixels: the key once at 320 is at 640.
    const Window right{ 20.0, 22.0 };
    const auto moved = pinchWindow (right, 320.0f, 200.0f, 640.0f, 100.0f, 1280.0f);
    EXPECT_NEAR (moved.width, 44.0, 1e-9);
    // The key at a quarter of the width is 20 + 5.5 = 25.5. Under the midpoint of a 44-key window
    // it gives a start of 3.5, which needs no clamping.
    EXPECT_NEAR (moved.start + 0.5 * moved.width, right.start + 0.25 * right.width, 1e-9);
    // Coincident fingers count as one pixel apart.
    expectWindow (pinchWindow (start, 640.0f, 0.0f, 640.0f, 0.0f, 1280.0f), start);
}
} // namespace
