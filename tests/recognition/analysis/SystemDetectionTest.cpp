/*
 * Draws pages whose staves stand at known places and checks that the detectors give those places
 * back. The small tests follow the row path step by step: findStaffLines finds line heights,
 * groupStaves makes staves of them, and findSystemsByRows pairs the staves and cuts out pictures.
 * The page tests call findSystemsOnPage, which measures the skew, turns the page, and takes either
 * the straight or the curved detector, as the dewarped flag tells. A last test runs the same pages
 * through one shared workspace and compares with separate calls.
 */
#include "recognition/analysis/SystemDetection.h"
#include "recognition/PageFixtures.h"
#include "recognition/StaffPages.h"

#include <gtest/gtest.h>

#include <cmath>

using pagetest::greyAt;

namespace
{
// Keeps the order of the systems, so that comparing the whole list checks their number and their
// order from top to bottom as well as the heights.
std::vector<int> systemTops (const std::vector<mv::SystemCrop>& systems)
{
    std::vector<int> tops;
    for (const auto& s : systems)
        tops.push_back (s.rect.getY());
    return tops;
}
} // namespace

// The expected heights are compared exactly: a line two rows thick on rows 99 and 100 must come
// out as 99.5, not rounded to either row.
TEST (SystemDetection, StaffLinesAreRowsAcrossMostOfTheInk)
{
    struct Case
    {
        const char* name;
        int thickness;
        std::vector<float> lines;
    };
    // Lines are found at the middle of their rows; note heads never fill a row.
    const Case cases[] = {
        { "one pixel", 1, { 100, 110, 120, 130, 140 } },
        { "two pixels", 2, { 99.5f, 109.5f, 119.5f, 129.5f, 139.5f } },
    };
    for (const auto& c : cases)
    {
        stafftest::Drawing d;
        d.height = 300;
        d.thickness = c.thickness;
        d.staves = { { 100, 10 } };
        EXPECT_EQ (mv::findStaffLines (stafftest::draw (d)), c.lines) << c.name;
    }

    // A dash of less than 0.3 of the ink's width is no line.
    mv::GreyMap page (1000, 100);
    // The ink runs from column 100 to 899, so its width is 800 and the limit 240 columns. The full
    // line passes; the dash at row 50 has 230 columns and falls short.
    for (int x = 100; x < 900; ++x)
        page.at (x, 20) = 0;
    for (int x = 100; x < 330; ++x)
        page.at (x, 50) = 0;
    EXPECT_EQ (mv::findStaffLines (page), (std::vector<float>{ 20 }));
    // Without ink there is no width to take a share of, and the result must be empty rather than
    // every row.
    EXPECT_TRUE (mv::findStaffLines (mv::GreyMap (100, 100)).empty());
}

// Works on bare line heights, without a drawn page, so that the spacing rules can be tried right
// at their limits.
TEST (SystemDetection, StavesNeedFiveEvenlySpacedLines)
{
    struct Case
    {
        const char* name;
        std::vector<float> lines;
        std::vector<float> tops;
    };
    // The uneven cases pin the limit: beside gaps of 10, a last gap of 15 is refused and one of
    // 14.9 accepted. The stray line has a gap of 15 before gaps of 10, so the group starting at 0
    // fails and the search must go on from the next line, 15, instead of skipping all five.
    // Spacings of 2 and of 80 are refused although they are perfectly even.
    const Case cases[] = {
        { "even", { 10, 20, 30, 40, 50 }, { 10 } },
        { "gaps differ by half", { 10, 20, 30, 40, 55 }, {} },
        { "gaps differ by less", { 10, 20, 30, 40, 54.9f }, { 10 } },
        { "stray line above", { 0, 15, 25, 35, 45, 55 }, { 15 } },
        { "two staves", { 10, 20, 30, 40, 50, 90, 100, 110, 120, 130 }, { 10, 90 } },
        { "lines too close", { 10, 12, 14, 16, 18 }, {} },
        { "lines too far", { 0, 80, 160, 240, 320 }, {} },
        { "four lines", { 10, 20, 30, 40 }, {} },
    };
    for (const auto& c : cases)
    {
        const auto staves = mv::groupStaves (c.lines);
        // The sizes must agree before the loop below uses one index for both lists.
        ASSERT_EQ (staves.size(), c.tops.size()) << c.name;
        for (size_t i = 0; i < staves.size(); ++i)
        {
            EXPECT_EQ (staves[i].top, c.tops[i]) << c.name;
            // Five lines enclose four gaps, so the staff space is their mean: lines from 10 to
            // 54.9 give 44.9 / 4 = 11.225, although three of the gaps are 10.
            EXPECT_EQ (staves[i].staffSpace, (staves[i].bottom - staves[i].top) / 4) << c.name;
        }
    }
}

// Each area begins four staff spaces above its upper staff, so staves at 300 and 540 give the tops
// 260 and 500. A staff that finds no partner still counts in staffCount but gives no system.
TEST (SystemDetection, StavesArePairedFromTheTopByTheirGaps)
{
    struct Case
    {
        const char* name;
        std::vector<stafftest::Stave> staves;
        int staffCount;
        std::vector<int> tops; // of the systems' areas
    };
    // With a staff space of 10, a grand staff is 140 rows high, two staves of 40 with 60 between
    // them, and the next one begins 240 rows after the first.
    auto grand = stafftest::grandStaves (2, 300);
    auto withTitle = grand;
    withTitle.insert (withTitle.begin(), { 100, 10 }); // 160 rows above the first grand staff
    std::vector<stafftest::Stave> even;
    // Staves at 100, 210, 320, 430 and 540 all lie 70 rows apart, so the gaps favour no pairing.
    // Going from the top joins the first two and the next two, with tops at 60 and 280, and leaves
    // the fifth alone.
    for (int i = 0; i < 5; ++i)
        even.push_back ({ 100.0 + 110 * i, 10 });
    const Case cases[] = {
        { "grand staves", grand, 4, { 260, 500 } },
        { "lone stave on top", withTitle, 5, { 260, 500 } },
        { "odd number in even spacing", even, 5, { 60, 280 } },
    };
    for (const auto& c : cases)
    {
        stafftest::Drawing d;
        d.height = 800;
        d.thickness = 1;
        d.staves = c.staves;
        const auto map = stafftest::draw (d);
        // Starts at a value no page can give, so a call that leaves the count unset is noticed.
        std::int32_t count = -1;
        const auto systems = mv::findSystemsByRows (map, map.toImage(), count);
        EXPECT_EQ (count, c.staffCount) << c.name;
        EXPECT_EQ (systemTops (systems), c.tops) << c.name;
        for (const auto& s : systems)
        {
            EXPECT_FLOAT_EQ (s.staffSpace, 10.0f) << c.name;
            // The ink from column 60 to 939, widened by a staff space.
            EXPECT_EQ (s.rect.getX(), 50);
            EXPECT_EQ (s.rect.getRight(), 949);
            // The picture has exactly the size of its area, so a page position becomes a picture
            // position by subtracting the area's corner.
            EXPECT_EQ (s.image.getBounds(), s.rect.withZeroOrigin());
        }
    }
}

TEST (SystemDetection, CleanPagesGiveSixSystemsFromTheStraightDetector)
{
    // Lines of printed width: when the ink spans less than about 1720 columns, 0.1 degree moves
    // no row of the third on which the skew is measured, and the first of the tied angles,
    // -0.1, wins.
    for (int thickness : { 1, 2 })
    {
        stafftest::Drawing d;
        d.width = 1800;
        d.height = 2400;
        d.left = 20;
        d.right = 1780;
        d.thickness = thickness;
        // Here the staff space is 14 and 150 rows separate the systems. Each system is 196 rows
        // high, which makes the step of 346 rows used below.
        d.staves = stafftest::grandStaves (6, 120, 14, 150);
        const auto analysis = mv::findSystemsOnPage (stafftest::draw (d).toImage());
        // Compared exactly, because even a small measured angle would mean that a straight page
        // gets turned.
        EXPECT_EQ (analysis.skewDegrees, 0.0f) << thickness;
        EXPECT_FALSE (analysis.dewarped) << thickness;
        EXPECT_EQ (analysis.staffCount, 12) << thickness;
        ASSERT_EQ (analysis.systems.size(), 6u) << thickness;
        for (size_t i = 0; i < 6; ++i)
        {
            // For the first system the margin of 4 * 14 = 56 rows gives 120 - 56 = 64 at the top
            // and 316 + 56 = 372 at the bottom. At the left a single staff space is added: 20 - 14
            // = 6.
            const auto& s = analysis.systems[i];
            // System i spans rows 120 + 346 i to 316 + 346 i, with four staff spaces around.
            EXPECT_NEAR (s.rect.getY(), 64 + 346 * (int) i, 1) << thickness << " " << i;
            EXPECT_NEAR (s.rect.getBottom(), 372 + 346 * (int) i, 1) << thickness << " " << i;
            EXPECT_EQ (s.rect.getX(), 6);
            EXPECT_EQ (s.image.getFormat(), juce::Image::SingleChannel);
        }

        // The pictures are copies: whitening the page leaves them as they were.
        const auto& first = analysis.systems[0];
        // Row 120 of the page holds the first staff line. Taking off the top of the area, about
        // 64, gives its row in the picture, about 56.
        const int lineRow = 120 - first.rect.getY();
        const int before = greyAt (first.image, 100, lineRow);
        EXPECT_LT (before, 128);
        // Copying a juce::Image shares its pixels, so clearing this copy whitens the page held by
        // the analysis too. A system picture that was only a view into the page would turn white
        // with it.
        juce::Image page = analysis.page;
        page.clear (page.getBounds(), juce::Colours::white);
        EXPECT_EQ (greyAt (first.image, 100, lineRow), before);
    }
}

// The skew must be the drawn slant itself, with the same sign, and the turn goes the other way.
// Once straight, the first system's area starts at 90 - 40 = 50 and each further one 240 rows
// lower. The slant alone must not lead to the curved detector.
TEST (SystemDetection, SlantedPagesAreTurnedStraightFirst)
{
    stafftest::Drawing d;
    d.thickness = 3;
    d.staves = stafftest::grandStaves (6, 90);
    d.shift = stafftest::slant (1.5, d.width);
    const auto analysis = mv::findSystemsOnPage (stafftest::draw (d).toImage());
    EXPECT_NEAR (analysis.skewDegrees, 1.5f, 1e-5f);
    EXPECT_FALSE (analysis.dewarped);
    ASSERT_EQ (analysis.systems.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR (analysis.systems[i].rect.getY(), 50 + 240 * (int) i, 2) << i;
}

// A bend cannot be removed by turning the page, so the curved detector has to take over and each
// picture is straightened by itself.
TEST (SystemDetection, BentPagesGiveStraightenedSystemsFromTheCurvedDetector)
{
    stafftest::Drawing d;
    d.left = 20;
    d.right = 980;
    d.staves = stafftest::grandStaves (5, 60);
    d.shift = stafftest::bend (25, d.width);
    const auto analysis = mv::findSystemsOnPage (stafftest::draw (d).toImage());
    EXPECT_TRUE (analysis.dewarped);
    EXPECT_EQ (analysis.staffCount, 10);
    ASSERT_EQ (analysis.systems.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& s = analysis.systems[i];
        // The staff space is measured on the bent lines and may be slightly off 10. The checks
        // below therefore use the measured value for the margins instead of a fixed 40.
        EXPECT_NEAR (s.staffSpace, 10.0f, 0.3f);
        // 8 staff spaces of margin and the system's 140 rows at the centre (bent down by 25).
        EXPECT_NEAR (s.image.getHeight(), 8 * s.staffSpace + 140, 2) << i;
        // At the centre the first staff line lies at 60 + 25 = 85; with a staff space of 10 the
        // area starts 40 rows higher, at 45.
        EXPECT_NEAR (s.rect.getY(), 60 + 240 * (int) i + 25 - 4 * s.staffSpace, 2) << i;
        // The margin puts the top staff line four staff spaces below the picture's upper edge,
        // near row 40. Finding ink within two rows of it at columns spread over the width shows
        // that the line is straight; 30 columns at either side are left out.
        const int first = (int) std::lround (4 * s.staffSpace);
        for (int x = 30; x < s.image.getWidth() - 30; x += 31)
            EXPECT_FALSE (stafftest::darkRows (s.image, x, first - 2, first + 2).empty()) << i << " " << x;
    }
}

// An invalid image gives the empty result with a skew of 0. A blank page is still processed: its
// grey of 230 becomes white, and as every angle scores alike the first one tried, -3.0, is
// reported.
TEST (SystemDetection, InvalidAndBlankPages)
{
    const auto invalid = mv::findSystemsOnPage ({});
    EXPECT_FALSE (invalid.page.isValid());
    EXPECT_EQ (invalid.skewDegrees, 0.0f);
    EXPECT_EQ (invalid.staffCount, 0);
    EXPECT_FALSE (invalid.dewarped);
    EXPECT_TRUE (invalid.systems.empty());

    const auto blank = mv::findSystemsOnPage (mv::GreyMap (600, 800, 230).toImage());
    EXPECT_EQ (blank.skewDegrees, -3.0f);
    ASSERT_TRUE (blank.page.isValid());
    EXPECT_EQ (blank.page.getBounds(), juce::Rectangle<int> (0, 0, 600, 800));
    EXPECT_EQ (greyAt (blank.page, 300, 400), 255);
    EXPECT_TRUE (blank.systems.empty());
    EXPECT_EQ (blank.staffCount, 0);
}

TEST (SystemDetection, AWorkspaceCarriedFromPageToPageChangesNoResult)
{
    // Comparing two juce::Image objects tells only whether they share the same pixels, so the
    // contents are compared as bytes.
    auto pixels = [] (const juce::Image& image) { return mv::GreyMap::fromImage (image).pixels; };

    stafftest::Drawing turned;
    turned.staves = stafftest::grandStaves (3, 80);
    turned.shift = stafftest::slant (1.5, turned.width);
    stafftest::Drawing bent;
    bent.width = 800;
    bent.height = 1200;
    bent.left = 20;
    bent.right = 780;
    bent.staves = stafftest::grandStaves (4, 60);
    bent.shift = stafftest::bend (25, bent.width);
    // Larger, smaller, blank, invalid and larger again: storage left by one page must not
    // show in the next.
    const juce::Image pages[] = { stafftest::draw (turned).toImage(), stafftest::draw (bent).toImage(),
                                  mv::GreyMap (300, 200, 90).toImage(), juce::Image(),
                                  stafftest::draw (turned).toImage() };

    mv::PageWorkspace workspace;
    int index = 0;
    for (const auto& page : pages)
    {
        // The call without a workspace gives the reference for each page; the other must match it
        // exactly, floating-point values included, since the same steps run on the same input.
        const auto fresh = mv::findSystemsOnPage (page);
        const auto reused = mv::findSystemsOnPage (page, workspace);
        EXPECT_EQ (pixels (reused.page), pixels (fresh.page)) << index;
        EXPECT_EQ (reused.skewDegrees, fresh.skewDegrees) << index;
        EXPECT_EQ (reused.staffCount, fresh.staffCount) << index;
        EXPECT_EQ (reused.dewarped, fresh.dewarped) << index;
        // Stops here on a mismatch, as the loop below reads both lists with one index.
        ASSERT_EQ (reused.systems.size(), fresh.systems.size()) << index;
        for (size_t i = 0; i < fresh.systems.size(); ++i)
        {
            EXPECT_EQ (reused.systems[i].rect, fresh.systems[i].rect) << index << " " << i;
            EXPECT_EQ (reused.systems[i].staffSpace, fresh.systems[i].staffSpace) << index << " " << i;
            EXPECT_EQ (pixels (reused.systems[i].image), pixels (fresh.systems[i].image))
                << index << " " << i;
        }
        ++index;
    }
    // The pages above take both detectors' paths.
    EXPECT_FALSE (mv::findSystemsOnPage (pages[0], workspace).dewarped);
    EXPECT_TRUE (mv::findSystemsOnPage (pages[1], workspace).dewarped);
}
