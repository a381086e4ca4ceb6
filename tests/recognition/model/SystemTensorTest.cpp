/*
 * Checks how mv::systemImageToTensor turns a picture into 192 rows of floats, 0 for black and 1
 * for white, and which width it reports. Most pictures come from a fixed arithmetic pattern, so
 * the expected values are computed from the pattern without reading the picture back. Where cell
 * edges fall inside pixels, referenceMean gives the expected value by a slow sum over all pixels.
 */
#include "recognition/model/SystemTensor.h"
#include "recognition/analysis/GreyMap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Steps of 37 across and 11 down make neighbouring pixels differ, so a shifted or transposed read
// changes the means: (1, 0) gives 37 and (0, 1) gives 11.
std::uint8_t pattern (int x, int y) { return (std::uint8_t) ((x * 37 + y * 11) % 256); }

juce::Image patternImage (int w, int h)
{
    mv::GreyMap map (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.at (x, y) = pattern (x, y);
    return map.toImage();
}

/** The mean under one cell measured with real rectangles, pixel by pixel. */
double referenceMean (int w, int h, int W, int X, int Y)
{
    // Cell edges in pixel units: with w 3 and W 2, cell 0 runs from 0 to 1.5 and takes pixel 0
    // whole and half of pixel 1.
    const double left = (double) X * w / W, right = (double) (X + 1) * w / W;
    const double top = (double) Y * h / 192, bottom = (double) (Y + 1) * h / 192;
    double sum = 0.0, area = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double dx = std::min (right, x + 1.0) - std::max (left, (double) x);
            const double dy = std::min (bottom, y + 1.0) - std::max (top, (double) y);
            // Both overlaps must be positive: for a pixel outside in both directions, two negative
            // lengths would multiply to a positive area.
            if (dx > 0 && dy > 0)
            {
                sum += dx * dy * pattern (x, y) / 255.0;
                area += dx * dy;
            }
        }
    return sum / area;
}
} // namespace

TEST (SystemTensor, WidthFollowsTheHeightAndIsCapped)
{
    struct Case
    {
        int w, h, width;
    };
    // The width is w * 192 / h, kept between 1 and 1500: 100 x 400 gives 48, 5000 x 100 would give
    // 9600 and is cut to 1500, 1 x 1000 gives 0.192 and becomes 1, 3 x 384 gives 1.5 and becomes
    // 2.
    for (const auto& c : std::vector<Case>{ { 3000, 384, 1500 },
                                            { 100, 400, 48 },
                                            { 1, 1000, 1 },
                                            { 5000, 100, 1500 },
                                            { 5, 2, 480 },
                                            { 250, 384, 125 },
                                            { 3, 384, 2 } })
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        int width = -1;
        const auto values = mv::systemImageToTensor (mv::GreyMap (c.w, c.h, 0).toImage(), width);
        EXPECT_EQ (width, c.width);
        ASSERT_EQ (values.size(), (size_t) (192 * c.width));
        // A black picture stays black whatever the scale.
        EXPECT_EQ (*std::max_element (values.begin(), values.end()), 0.0f);
    }

    // A null image still gives a usable tensor, one column of white.
    int width = -1;
    const auto blank = mv::systemImageToTensor ({}, width);
    EXPECT_EQ (width, 1);
    EXPECT_EQ (blank, std::vector<float> (192, 1.0f));
}

TEST (SystemTensor, ValuesAreAreaMeansUnrounded)
{
    // 4 × 384 halves both ways: each value is the mean of a 2 × 2 block.
    {
        int width = 0;
        const auto values = mv::systemImageToTensor (patternImage (4, 384), width);
        ASSERT_EQ (width, 2);
        for (int Y : { 0, 1, 100, 191 })
            for (int X : { 0, 1 })
            {
                // For X and Y 0 the block holds 0, 37, 11 and 48, whose mean is 24.
                const double mean = (pattern (2 * X, 2 * Y) + pattern (2 * X + 1, 2 * Y)
                                     + pattern (2 * X, 2 * Y + 1) + pattern (2 * X + 1, 2 * Y + 1))
                                    / 4.0 / 255.0;
                EXPECT_FLOAT_EQ (values[(size_t) (Y * 2 + X)], (float) mean) << X << ", " << Y;
            }
    }
    // 3 × 288: cells of 1.5 pixels each way. The first cell takes the first pixel whole, half
    // of its right and lower neighbours and a quarter of the diagonal one.
    {
        int width = 0;
        const auto values = mv::systemImageToTensor (patternImage (3, 288), width);
        ASSERT_EQ (width, 2);
        // The weights add up to 1.5 * 1.5 = 2.25, so this is (0 + 18.5 + 5.5 + 12) / 2.25 = 16
        // before the division by 255.
        const double first =
            (pattern (0, 0) + 0.5 * pattern (1, 0) + 0.5 * pattern (0, 1) + 0.25 * pattern (1, 1)) / 2.25
            / 255.0;
        EXPECT_FLOAT_EQ (values[0], (float) first);
        for (int Y : { 0, 1, 77, 191 })
            for (int X : { 0, 1 })
                EXPECT_NEAR (values[(size_t) (Y * 2 + X)], referenceMean (3, 288, 2, X, Y), 1e-6)
                    << X << ", " << Y;
    }
    // Enlarged: 3 × 100 gives cells smaller than a pixel, some across two pixels.
    {
        int width = 0;
        const auto values = mv::systemImageToTensor (patternImage (3, 100), width);
        ASSERT_EQ (width, 6);
        // Cells are 0.5 pixel wide and about 0.52 high. Row 1 runs from 0.52 to 1.04 and so mixes
        // pixel rows 0 and 1.
        for (int Y : { 0, 1, 25, 26, 95, 191 })
            for (int X = 0; X < 6; ++X)
                EXPECT_NEAR (values[(size_t) (Y * 6 + X)], referenceMean (3, 100, 6, X, Y), 1e-6)
                    << X << ", " << Y;
    }
}

TEST (SystemTensor, ColourPixelsGiveTheirBrightness)
{
    juce::Image image (juce::Image::RGB, 2, 384, false);
    image.clear (image.getBounds(), juce::Colour::fromRGB (10, 200, 30));
    int width = 0;
    const auto values = mv::systemImageToTensor (image, width);
    ASSERT_EQ (width, 1);
    // Brightness here is the largest channel, 200; the plain average of the three would be 80.
    EXPECT_FLOAT_EQ (values[0], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ (values[191], 200.0f / 255.0f);
}
