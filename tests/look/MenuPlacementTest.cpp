// Where pop-up menus open: toward the reading direction, inside their window where they fit,
// always on the screen.

#include "look/MenuPlacement.h"

#include <gtest/gtest.h>

using mv::look::MenuAnchor;
using mv::look::placeMenuHorizontally;

TEST (MenuPlacement, OpensTowardTheReadingDirectionInsideItsWindow)
{
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    const juce::Rectangle<int> window (100, 100, 900, 560); // right edge at 1000
    const juce::Rectangle<int> none;
    const struct
    {
        const char* name;
        MenuAnchor anchor;
        juce::Rectangle<int> target;
        int width;
        bool rightToLeft;
        juce::Rectangle<int> window;
        int x;
    } cases[] = {
        // A title at the window's right end: the Arabic menu ends at its right edge.
        { "ltr title", MenuAnchor::below, { 900, 124, 80, 24 }, 300, false, window, 700 },
        { "rtl title", MenuAnchor::below, { 900, 124, 80, 24 }, 300, true, window, 680 },
        { "rtl title at the left end", MenuAnchor::below, { 110, 124, 80, 24 }, 300, true, window, 100 },
        { "ltr title, no window", MenuAnchor::below, { 900, 124, 80, 24 }, 300, false, none, 900 },
        // Wider than the window: only the screen holds it.
        { "wider than the window", MenuAnchor::below, { 900, 124, 80, 24 }, 1000, true, window, 0 },
        { "wider than the screen, rtl", MenuAnchor::below, { 900, 124, 80, 24 }, 2000, true, window, -80 },
        // A submenu beside its item, the other way when the reading way has no room.
        { "ltr submenu", MenuAnchor::beside, { 300, 200, 250, 24 }, 200, false, window, 550 },
        { "rtl submenu", MenuAnchor::beside, { 500, 200, 250, 24 }, 200, true, window, 300 },
        { "rtl submenu, no room at the left",
          MenuAnchor::beside,
          { 150, 200, 250, 24 },
          200,
          true,
          window,
          400 },
        { "ltr submenu, no room at the right",
          MenuAnchor::beside,
          { 700, 200, 250, 24 },
          200,
          false,
          window,
          500 },
        { "no room either way", MenuAnchor::beside, { 150, 200, 700, 24 }, 300, false, window, 700 },
        // A context menu at the pointer.
        { "ltr point", MenuAnchor::point, { 400, 300, 0, 0 }, 150, false, window, 400 },
        { "rtl point", MenuAnchor::point, { 400, 300, 0, 0 }, 150, true, window, 250 },
        { "rtl point near the left edge", MenuAnchor::point, { 180, 300, 0, 0 }, 150, true, window, 180 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (placeMenuHorizontally (c.anchor, c.target, c.width, c.rightToLeft, screen, c.window), c.x)
            << c.name;
}
