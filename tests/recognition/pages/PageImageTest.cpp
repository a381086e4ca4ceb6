/*
 * Checks how a picture becomes a grey page of limited size. Colours are weighted and laid on
 * white, single-channel input keeps its bytes, and larger pages are reduced by averaging areas.
 * Synthetic images with known pixels go through the whole-image functions, and the row-by-row
 * builder is also driven directly: it is given its source size and limit, takes the rows in order,
 * and yields a page once finished.
 */
#include "recognition/pages/PageImage.h"
#include "recognition/PageFixtures.h"
#include "recognition/pages/GreyPageBuilder.h"
#include "recognition/pages/PageSource.h"

#include <gtest/gtest.h>

using pagetest::greyAt;

namespace
{
juce::Image greyImage (int width, int height, int value)
{
    // Left uncleared because the loop below fills each row; going through the line pointer allows
    // for padded rows.
    juce::Image image (juce::Image::SingleChannel, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        std::fill (data.getLinePointer (y), data.getLinePointer (y) + width, (juce::uint8) value);
    return image;
}
} // namespace

TEST (PageImage, GreyFollowsTheWeightsAndLaysColourOnWhite)
{
    struct Case
    {
        juce::Colour colour;
        int grey;
    };
    // The weights are 0.299, 0.587 and 0.114, so pure green gives 0.587 × 255 = 149.7, or 150.
    // Black at alpha 128 lets 127 of the white through, and full transparency gives plain white.
    const Case cases[] = {
        { juce::Colour (255, 0, 0), 76 },
        { juce::Colour (0, 255, 0), 150 },
        { juce::Colour (0, 0, 255), 29 },
        { juce::Colours::white, 255 },
        { juce::Colours::black, 0 },
        { juce::Colours::transparentBlack, 255 },
        { juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 128), 127 },
    };
    for (const auto& c : cases)
    {
        juce::Image argb (juce::Image::ARGB, 3, 2, true);
        argb.clear (argb.getBounds(), c.colour);
        const auto grey = mv::toGreyImage (argb);
        ASSERT_EQ (grey.getFormat(), juce::Image::SingleChannel);
        ASSERT_EQ (grey.getBounds(), argb.getBounds());
        EXPECT_NEAR (greyAt (grey, 2, 1), c.grey, 1) << c.colour.toDisplayString (true);
        EXPECT_NEAR (mv::greyFromStraight (c.colour.getRed(), c.colour.getGreen(), c.colour.getBlue(),
                                           c.colour.getAlpha()),
                     c.grey, 1);
    }
}

TEST (PageImage, SingleChannelImagesAreCopiedByteForByte)
{
    // JUCE reads single-channel pixels as alpha; a grey page must keep its bytes.
    const auto source = greyImage (5, 4, 77);
    const auto copy = mv::toGreyImage (source);
    EXPECT_EQ (greyAt (copy, 4, 3), 77);
    // A 5 × 4 image is far below the limit, so fitting must not change its bytes either.
    EXPECT_EQ (greyAt (mv::fitPageImage (source, 3000), 0, 0), 77);
    EXPECT_FALSE (mv::toGreyImage ({}).isValid());
    EXPECT_FALSE (mv::fitPageImage ({}, 3000).isValid());
}

TEST (PageImage, FittedSizesRoundHalfAwayAndNeverEnlarge)
{
    struct Case
    {
        int w, h, maxSide, ew, eh;
    };
    // The longer side is brought to maxSide and the other follows: 3024 × 3000 / 4032 = 2250. For
    // 6000 × 1 the short side comes to 0.5, which rounds up to 1 and not down to nothing.
    const Case cases[] = {
        { 4032, 3024, 3000, 3000, 2250 },
        { 1200, 800, 3000, 1200, 800 },
        { 10000, 10000, 3000, 3000, 3000 },
        { 3024, 4032, 3000, 2250, 3000 },
        { 6000, 1, 3000, 3000, 1 },
        { 5, 3, 2, 2, 1 }, // 1.2 -> 1
        { 7, 3, 2, 2, 1 }, // 0.857 -> 1
        { 4, 2, 3, 3, 2 }, // 1.5 -> 2
    };
    for (const auto& c : cases)
        EXPECT_EQ (mv::fittedPageSize (c.w, c.h, c.maxSide), juce::Point<int> (c.ew, c.eh))
            << c.w << "x" << c.h;
}

TEST (PageImage, ReductionAveragesAreasSoThinLinesSurvive)
{
    // One-pixel black lines every 30 rows of a 3000-wide page reduced to a third: bilinear
    // sampling drops two lines in three, averaging keeps every line as a third of black.
    const int w = 3000, h = 3000;
    juce::Image page = greyImage (w, h, 255);
    {
        // The inner braces end the write access before the page is read for reduction.
        const juce::Image::BitmapData data (page, juce::Image::BitmapData::writeOnly);
        // Lines at rows 15, 45, 75 and so on make 100 in all. Row 15 is the first of source rows
        // 15 to 17, which become target row 5.
        for (int y = 15; y < h; y += 30)
            std::fill (data.getLinePointer (y), data.getLinePointer (y) + w, (juce::uint8) 0);
    }
    const auto reduced = mv::fitPageImage (page, 1000);
    ASSERT_EQ (reduced.getBounds(), juce::Rectangle<int> (0, 0, 1000, 1000));
    for (int line = 0; line < 100; ++line)
        ASSERT_EQ (greyAt (reduced, 500, 5 + 10 * line), 170) << line; // (0 + 255 + 255) / 3
    EXPECT_EQ (greyAt (reduced, 500, 0), 255);
}

TEST (PageImage, ReductionByAnUnevenRatioKeepsTheMeanAndTheEdges)
{
    // 7 × 5 reduced to 3 × 2 (ratio 7/3): every target pixel is the exact mean of the area it
    // covers, partly covered source pixels weighted by their share.
    mv::GreyPageBuilder builder (7, 5, 3);
    // The height is 5 × 3 / 7 = 2.14, rounded to 2, so each target row covers 2.5 source rows.
    ASSERT_EQ (builder.getWidth(), 3);
    ASSERT_EQ (builder.getHeight(), 2);
    const juce::uint8 row[] = { 0, 0, 0, 255, 255, 255, 255 };
    for (int y = 0; y < 5; ++y)
        builder.addRow (row);
    const auto page = builder.finish();
    ASSERT_TRUE (page.isValid());
    // Column 1 covers x from 7/3 to 14/3: 2/3 of a black pixel, a white one, 2/3 of a white
    // one, so (1 + 2/3) × 255 / (7/3) = 182.1.
    for (int y = 0; y < 2; ++y)
    {
        EXPECT_EQ (greyAt (page, 0, y), 0);
        EXPECT_EQ (greyAt (page, 1, y), 182);
        EXPECT_EQ (greyAt (page, 2, y), 255);
    }

    // Here the height is 2999 × 1000 / 3001 = 999.3, so 999. An even grey must come out unchanged
    // to the last corner, whatever the fractions of the weights add up to.
    mv::GreyPageBuilder flat (3001, 2999, 1000);
    std::vector<juce::uint8> grey (3001, 200);
    for (int y = 0; y < 2999; ++y)
        flat.addRow (grey.data());
    const auto flatPage = flat.finish();
    ASSERT_EQ (flatPage.getBounds(), juce::Rectangle<int> (0, 0, 1000, 999));
    EXPECT_EQ (greyAt (flatPage, 999, 998), 200);
    EXPECT_EQ (greyAt (flatPage, 0, 0), 200);

    // One row out of ten has arrived, so finish gives an invalid image instead of a partly filled
    // page.
    mv::GreyPageBuilder unfinished (10, 10, 5);
    unfinished.addRow (grey.data());
    EXPECT_FALSE (unfinished.finish().isValid());
}
