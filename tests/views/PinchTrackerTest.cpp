/*
 * Checks how touches become a pinch: fingers are registered with down, move decides whether a
 * pinch begins and returns the zoomed window, and up reports when it ends. A pinch needs two
 * fingers and a large enough change in their distance or midpoint. Once begun, it lasts until the
 * last finger lifts.
 */
#include "views/PinchTracker.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
const keywindow::Window start{ 10.0, 22.0 };
constexpr float panelWidth = 1280.0f;

/** Two fingers 100 pixels apart around x = 640. */
PinchTracker twoFingers()
{
    PinchTracker tracker;
    // Both fingers get the window shown at the time of contact, which later zooms start from.
    tracker.down (0, { 590.0f, 100.0f }, start);
    tracker.down (1, { 690.0f, 100.0f }, start);
    return tracker;
}

TEST (PinchTracker, SmallMovesOfTwoFingersAreNotAPinch)
{
    const struct
    {
        const char* name;
        juce::Point<float> second;
        // The distance must change by 14 pixels or the midpoint move by 18. Moving one finger
        // shifts the midpoint by half as much, so 36 pixels down gives 18, while the distance
        // grows only from 100 to about 106.
        bool pinches;
    } cases[] = {
        { "still", { 690.0f, 100.0f }, false },
        { "13 pixels apart more", { 703.0f, 100.0f }, false },
        { "14 pixels apart more", { 704.0f, 100.0f }, true },
        { "13 pixels closer", { 677.0f, 100.0f }, false },
        { "midpoint 17 pixels up, same distance", { 690.0f, 66.0f }, false }, // distance grows by ~5
        { "midpoint 18 pixels down", { 690.0f, 136.0f }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh tracker for each case, because a pinch once started would carry over into the
        // next.
        auto tracker = twoFingers();
        const auto move = tracker.move (1, c.second, panelWidth);
        EXPECT_EQ (move.started, c.pinches);
        EXPECT_EQ (move.zoom.has_value(), c.pinches);
        EXPECT_EQ (tracker.isPinching(), c.pinches);
    }
}

TEST (PinchTracker, OneFingerOrAnUnknownTouchNeverPinches)
{
    PinchTracker tracker;
    tracker.down (3, { 100.0f, 100.0f }, start);
    EXPECT_FALSE (tracker.move (3, { 400.0f, 100.0f }, panelWidth).zoom);
    // Touch 7 was never put down, so its move is ignored.
    EXPECT_FALSE (tracker.move (7, { 400.0f, 100.0f }, panelWidth).zoom);
    EXPECT_FALSE (tracker.isPinching());
    EXPECT_FALSE (tracker.up (3));
}

TEST (PinchTracker, APinchZoomsFromItsStartUntilTheLastFingerLifts)
{
    auto tracker = twoFingers();
    const auto first = tracker.move (1, { 790.0f, 100.0f }, panelWidth); // twice as far apart
    ASSERT_TRUE (first.started);
    ASSERT_TRUE (first.zoom);
    EXPECT_NEAR (first.zoom->width, 11.0, 1e-6);

    // Later moves are measured from the start, not from the previous move.
    const auto second = tracker.move (1, { 690.0f, 100.0f }, panelWidth);
    // The fingers are back at their first positions, below the starting threshold, yet a zoom is
    // still returned: the threshold only guards the beginning, and started is reported once.
    EXPECT_FALSE (second.started);
    ASSERT_TRUE (second.zoom);
    EXPECT_NEAR (second.zoom->width, 22.0, 1e-6);
    EXPECT_NEAR (second.zoom->start, 10.0, 1e-6);

    // The first lift returns false because a finger remains. Only the lift that ends the pinch
    // returns true.
    EXPECT_FALSE (tracker.up (0));
    EXPECT_TRUE (tracker.isPinching());
    EXPECT_TRUE (tracker.up (1));
    EXPECT_FALSE (tracker.isPinching());
}
} // namespace
