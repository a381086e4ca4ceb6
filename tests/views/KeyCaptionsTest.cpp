/*
 * Checks the layout of the captions on an expected key: the badge, hand mark, finger disc and note
 * name, stacked from the top of the part of the key left free by its black neighbours. The tests
 * call the layout functions with plain rectangles and paint nothing. The first goes through which
 * captions survive on small keys, and the others fix the exact sizes and positions. Widths of text
 * come from real fonts, so the check on a shrunk name allows half a pixel.
 */
#include "views/KeyCaptions.h"

#include <gtest/gtest.h>

using namespace mv::keycaptions;

namespace
{
TEST (KeyCaptions, WhatAnExpectedKeyCarries)
{
    // A white key below its black neighbours (content from y 130); w and h vary.
    struct Case
    {
        const char* what;
        float w, h;
        ExpectedCaptionRequest request;
        bool name, mark, disc, badge;
    };
    // Each request gives badge, name, hand mark, finger and whether the key lies under the falling
    // notes. Captions get the height below 130: a key of 170 leaves 40 pixels, too few for mark,
    // disc and name together, and one of 148 leaves 18, just under the 19 a badge needs.
    const Case cases[] = {
        { "everything fits", 58, 330, { "", "Do", "MD", 1, false }, true, true, true, false },
        { "finger 0 draws no disc", 58, 330, { "", "Do", "MD", 0, false }, true, true, false, false },
        { "finger 6 draws no disc", 58, 330, { "", "Do", "MD", 6, false }, true, true, false, false },
        { "a disc under 9 pixels is dropped",
          10,
          330,
          { "", "Do", "", 3, false },
          true,
          false,
          false,
          false },
        { "no mark asked with one hand", 58, 330, { "", "Do", "", 2, false }, true, false, true, false },
        { "a mark wider than the key is dropped",
          18,
          330,
          { "", "Do", "MD", 2, false },
          true,
          false,
          true,
          false },
        { "a mark needs room for the name and disc",
          58,
          170,
          { "", "Do", "MD", 2, false },
          true,
          false,
          true,
          false },
        { "the mark fits without a finger", 58, 170, { "", "Do", "MD", 0, false }, true, true, false, false },
        { "names off", 58, 330, { "", "", "MG", 4, false }, false, true, true, false },
        { "a badge that fits", 58, 330, { "Q", "Do", "", 1, false }, true, false, true, true },
        { "a badge wider than the key", 12, 330, { "Tab", "Do", "", 0, false }, true, false, false, false },
        { "a badge on a key lower than 19", 58, 148, { "Q", "", "", 0, false }, false, false, false, false },
        { "under the falling notes: outline and badge",
          58,
          330,
          { "Q", "Do", "MD", 1, true },
          false,
          false,
          false,
          true },
    };

    for (const auto& c : cases)
    {
        const juce::Rectangle<float> key (100, 0, c.w, c.h);
        const auto layout = layoutExpectedCaptions (key, 1.0f, 130.0f, c.request);
        SCOPED_TRACE (c.what);
        EXPECT_EQ (layout.hasName, c.name);
        EXPECT_EQ (layout.hasHandMark, c.mark);
        EXPECT_EQ (layout.hasFinger, c.disc);
        EXPECT_EQ (layout.badge.shown, c.badge);
        // The outline follows the whole key, 1.5 pixels in on each side, and not the content part;
        // it is there even when no caption fits.
        EXPECT_EQ (layout.outline, juce::Rectangle<float> (101.5f, 1.5f, c.w - 3.0f, c.h - 3.0f));

        // Whatever is shown stays inside the key's content, in order from the top.
        const juce::Rectangle<float> content (100, 130, c.w, c.h - 130);
        // Holds the bottom of the last box shown. Hidden captions leave it alone, so each box is
        // compared with the one really above it.
        float y = 130;
        for (const auto& [shown, box] :
             { std::pair{ layout.badge.shown, layout.badge.box },
               std::pair{ layout.hasHandMark, layout.handMarkBox },
               std::pair{ layout.hasFinger, layout.disc }, std::pair{ layout.hasName, layout.nameBox } })
        {
            if (!shown)
                continue;
            EXPECT_TRUE (content.contains (box)) << box.toString();
            // The small slack absorbs float rounding where two boxes touch.
            EXPECT_GE (box.getY(), y - 0.01f) << box.toString();
            y = box.getBottom();
        }
    }
}

TEST (KeyCaptions, NameSizeFollowsTheKeyAndLongNamesShrink)
{
    // With the content starting at 0 and no other caption asked for, the name size depends on the
    // key's width and height alone.
    const auto nameSize = [] (float w, float h, const char* name) {
        return layoutExpectedCaptions ({ 0, 0, w, h }, 1.0f, 0.0f, { "", name, "", 0, false }).nameSize;
    };

    // The smallest of 0.28 of the height, half the width and 17 wins: here 11.2 against 29 and 17.
    // A height of 20 would give 5.6, which is raised to 9.
    EXPECT_FLOAT_EQ (nameSize (58, 40, "Do"), 11.2f);  // 0.28 of the height
    EXPECT_FLOAT_EQ (nameSize (58, 20, "Do"), 9.0f);   // never below 9 by the size rule
    EXPECT_FLOAT_EQ (nameSize (58, 200, "Do"), 17.0f); // at most 17
    EXPECT_FLOAT_EQ (nameSize (24, 200, "Do"), 12.0f); // half the width

    // Too wide at half the width (15): shrunk to fit in the width less 4.
    const float shrunk = nameSize (30, 200, "Sol#");
    EXPECT_LT (shrunk, 15.0f);
    EXPECT_GT (shrunk, 7.0f);
    EXPECT_NEAR (nameFont (shrunk).getStringWidthFloat ("Sol#"), 26.0f, 0.5f);
    // Half the width is 2 and the width less 4 is nothing, so no size could fit and the shrinking
    // ends at 7.
    EXPECT_FLOAT_EQ (nameSize (4, 200, "Sol##"), 7.0f); // the floor
}

TEST (KeyCaptions, TheBadgeTakesTwentyPixelsFromTheTop)
{
    const auto badge = layoutBadge ({ 10, 100, 40, 60 }, "1");
    ASSERT_TRUE (badge.shown);
    EXPECT_EQ (badge.usedHeight, 20.0f);
    // The box starts 3 pixels down and is 15 high, ending at 118; 2 more below it complete the 20
    // used.
    EXPECT_FLOAT_EQ (badge.box.getY(), 103.0f);
    EXPECT_FLOAT_EQ (badge.box.getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (badge.box.getWidth(), 14.0f); // the narrowest badge
    EXPECT_FLOAT_EQ (badge.box.getCentreX(), 30.0f);

    const auto below = layoutExpectedCaptions ({ 10, 0, 40, 300 }, 1.0f, 100.0f, { "1", "", "", 1, false });
    const auto alone = layoutExpectedCaptions ({ 10, 0, 40, 300 }, 1.0f, 100.0f, { "", "", "", 1, false });
    ASSERT_TRUE (below.hasFinger && alone.hasFinger);
    // The disc is centred in the height that remains, so taking 20 pixels from the top moves it
    // down by half of that.
    EXPECT_FLOAT_EQ (below.disc.getY() - alone.disc.getY(), 10.0f); // half of the 20 pixels taken
}
} // namespace
