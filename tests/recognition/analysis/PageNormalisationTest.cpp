#include "recognition/analysis/PageNormalisation.h"
#include "recognition/PageFixtures.h"
#include "recognition/StaffPages.h"
#include "recognition/analysis/SystemDetection.h"

#include <gtest/gtest.h>

using pagetest::greyAt;

namespace
{
/** Dark pixels of the rows of the map, for finding where a line lies. */
int darkCount (const mv::GreyMap& map, int y)
{
    int count = 0;
    for (int x = 0; x < map.width; ++x)
        count += mv::isDark (map.at (x, y));
    return count;
}
} // namespace

TEST (PageNormalisation, GreyMapKeepsBytesAndTakesBrightnessOfColour)
{
    mv::GreyMap map (3, 2);
    map.at (0, 0) = 0;
    map.at (2, 1) = 77;
    const auto image = map.toImage();
    ASSERT_EQ (image.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (greyAt (image, 2, 1), 77);
    EXPECT_EQ (mv::GreyMap::fromImage (image).pixels, map.pixels);

    juce::Image colour (juce::Image::RGB, 2, 1, false);
    colour.setPixelAt (0, 0, juce::Colour (200, 10, 90));
    colour.setPixelAt (1, 0, juce::Colour (0, 0, 0));
    EXPECT_EQ (mv::GreyMap::fromImage (colour).pixels, (std::vector<std::uint8_t>{ 200, 0 }));

    EXPECT_TRUE (mv::GreyMap::fromImage ({}).isEmpty());
    EXPECT_FALSE (mv::GreyMap().toImage().isValid());
}

TEST (PageNormalisation, PaperBecomesWhiteAndInkBlackUnderAnyLighting)
{
    // Even grey paper, and paper half in shadow: each tile keeps its own white level, so both
    // halves come out white with black ink (away from the shadow's edge, where a tile's white
    // level is raised by its brighter neighbours).
    struct Case
    {
        const char* name;
        int leftPaper, rightPaper, ink;
    };
    const Case cases[] = { { "grey paper", 200, 200, 0 }, { "half shadow", 220, 90, 20 } };
    for (const auto& c : cases)
    {
        const int w = 640, h = 320;
        mv::GreyMap page (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const bool ink = (y % 40 < 3) && x % 160 > 10; // thin lines, a tenth of the page
                page.at (x, y) = (std::uint8_t) (ink ? c.ink : (x < w / 2 ? c.leftPaper : c.rightPaper));
            }
        const auto clean = mv::GreyMap::fromImage (mv::normalisePageGrey (page.toImage()));
        ASSERT_EQ (clean.width, w);
        for (int x : { 20, 100, 500, 620 })
        {
            EXPECT_EQ (clean.at (x, 20), 255) << c.name << " paper at " << x;
            EXPECT_EQ (clean.at (x, 81), 0) << c.name << " ink at " << x;
        }
    }
    EXPECT_FALSE (mv::normalisePageGrey ({}).isValid());
}

TEST (PageNormalisation, SkewIsTheAngleThatLinesUpTheInk)
{
    struct Case
    {
        double drawn;
        float expected;
    };
    // A page without ink scores every angle alike, and the first, -3.0, stays.
    const Case cases[] = { { 0.0, 0.0f }, { 1.5, 1.5f }, { -2.2, -2.2f }, { 2.9, 2.9f } };
    for (const auto& c : cases)
    {
        stafftest::Drawing d;
        d.width = 700;
        d.height = 900;
        d.left = 30;
        d.right = 670;
        d.staves = stafftest::grandStaves (3, 60, 8, 80);
        d.shift = stafftest::slant (c.drawn, d.width);
        EXPECT_NEAR (mv::estimateSkew (stafftest::draw (d)), c.expected, 1e-5) << c.drawn;
    }
    EXPECT_EQ (mv::estimateSkew (mv::GreyMap (300, 400)), -3.0f);
    EXPECT_EQ (mv::estimateSkew ({}), -3.0f);
}

TEST (PageNormalisation, TurningBackBySkewMakesLinesHorizontal)
{
    stafftest::Drawing d;
    d.height = 600;
    d.staves = { { 200, 12 } };
    d.noteHeads = false;
    d.thickness = 3;
    d.shift = stafftest::slant (1.5, d.width);
    const auto slanted = stafftest::draw (d);
    // Slanted, no row holds much of a line; turned by -1.5 degrees each line lies in a row or
    // two again, at its height at the centre.
    EXPECT_LT (darkCount (slanted, 200), 200);
    const auto turned = mv::GreyMap::fromImage (mv::rotateImage (slanted.toImage(), -1.5f));
    ASSERT_EQ (turned.width, d.width);
    ASSERT_EQ (turned.height, d.height);
    for (int line = 0; line < 5; ++line)
    {
        const int row = 200 + 12 * line;
        EXPECT_GT (
            std::max ({ darkCount (turned, row - 1), darkCount (turned, row), darkCount (turned, row + 1) }),
            800)
            << line;
    }
    EXPECT_EQ (mv::groupStaves (mv::findStaffLines (turned)).size(), 1u);

    // Turning the other way doubles the slant instead.
    const auto wrongWay = mv::GreyMap::fromImage (mv::rotateImage (slanted.toImage(), 1.5f));
    EXPECT_LT (darkCount (wrongWay, 200), 200);
}

TEST (PageNormalisation, RotationKeepsTinyAnglesAndWhitensUncoveredCorners)
{
    const auto black = mv::GreyMap (400, 300, 0).toImage();
    EXPECT_TRUE (mv::rotateImage (black, 0.005f) == black); // the image itself
    EXPECT_TRUE (mv::rotateImage (black, -0.009f) == black);

    const auto turned = mv::rotateImage (black, 10.0f);
    ASSERT_EQ (turned.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (greyAt (turned, 0, 0), 255);
    EXPECT_EQ (greyAt (turned, 399, 299), 255);
    EXPECT_EQ (greyAt (turned, 200, 150), 0);
    EXPECT_FALSE (mv::rotateImage ({}, 2.0f).isValid());
}

TEST (PageNormalisation, ScaleToHeightAveragesAreas)
{
    struct Case
    {
        int w, h, target, ew, eh;
        bool same;
    };
    const Case cases[] = {
        { 3000, 400, 384, 2880, 384, false }, { 300, 200, 384, 300, 200, true },
        { 500, 384, 384, 500, 384, true },    { 5, 1000, 384, 2, 384, false }, // 1.92 -> 2
        { 3, 1000, 0, 1, 1, false },                                           // target below 1 counts as 1
    };
    for (const auto& c : cases)
    {
        const auto image = mv::GreyMap (c.w, c.h, 200).toImage();
        const auto scaled = mv::scaleToHeight (image, c.target);
        EXPECT_EQ (scaled.getBounds(), juce::Rectangle<int> (0, 0, c.ew, c.eh)) << c.w << "x" << c.h;
        EXPECT_EQ (scaled == image, c.same) << c.w << "x" << c.h;
        EXPECT_EQ (greyAt (scaled, c.ew - 1, c.eh - 1), 200);
    }
    EXPECT_FALSE (mv::scaleToHeight ({}, 384).isValid());

    // A one-pixel line survives a reduction by three as a third of black.
    mv::GreyMap lined (900, 1200);
    for (int x = 0; x < 900; ++x)
        lined.at (x, 601) = 0;
    const auto reduced = mv::scaleToHeight (lined.toImage(), 400);
    EXPECT_EQ (greyAt (reduced, 150, 200), 170);
    EXPECT_EQ (greyAt (reduced, 150, 199), 255);
}

TEST (PageNormalisation, TheSkewReductionKeepsEveryInkPixelDark)
{
    // Pages of one-pixel lines keep their lines at a third, wherever the lines fall in the
    // blocks; the last two columns and rows beyond the whole blocks are left out.
    mv::GreyMap page (302, 301);
    for (int x = 0; x < 302; ++x)
        page.at (x, 100) = page.at (x, 104) = 0;
    page.at (301, 0) = 0;
    const auto small = mv::darkestOfBlocks (page, 3);
    ASSERT_EQ (small.width, 100);
    ASSERT_EQ (small.height, 100);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ (small.at (50, y), (y == 33 || y == 34) ? 0 : 255) << y;
    EXPECT_EQ (small.at (99, 0), 255);
    EXPECT_EQ (mv::darkestOfBlocks (mv::GreyMap (2, 1, 9), 3).pixels, (std::vector<std::uint8_t>{ 9 }));
}
