#include "recognition/analysis/CurvedStaves.h"
#include "recognition/StaffPages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<std::pair<double, double>> pointsOn (std::function<double (double)> curve, std::vector<double> xs)
{
    std::vector<std::pair<double, double>> points;
    for (double x : xs)
        points.emplace_back (x, curve (x));
    return points;
}

/** Tops of the staves at the page's centre column. */
std::vector<double> staveTops (const std::vector<mv::FittedStave>& staves, double cx)
{
    std::vector<double> tops;
    for (const auto& stave : staves)
        tops.push_back (stave.topLine.yAt (cx));
    return tops;
}
} // namespace

TEST (CurvedStaves, PolynomialFitsRecoverLinesAndParabolas)
{
    const std::vector<double> xs{ 20, 60, 100, 140, 180, 220 };
    struct Case
    {
        const char* name;
        std::function<double (double)> curve;
        int degree;
        double c0, c1, c2;
    };
    const Case cases[] = {
        { "row 300", [] (double) { return 300.0; }, 2, 300, 0, 0 },
        { "slope", [] (double x) { return 5 + 0.25 * x; }, 1, 5, 0.25, 0 },
        { "parabola", [] (double x) { return 100 - 0.5 * x + 0.002 * x * x; }, 2, 100, -0.5, 0.002 },
    };
    for (const auto& c : cases)
    {
        const auto fit = mv::fitPolynomial (pointsOn (c.curve, xs), c.degree);
        EXPECT_NEAR (fit.c0, c.c0, 1e-7) << c.name;
        EXPECT_NEAR (fit.c1, c.c1, 1e-9) << c.name;
        EXPECT_NEAR (fit.c2, c.c2, 1e-11) << c.name;
        EXPECT_EQ (fit.x0, 20);
        EXPECT_EQ (fit.x1, 220);
    }

    // A straight row stays at its height everywhere, also far beyond the measured columns.
    const auto row = mv::fitPolynomial (pointsOn ([] (double) { return 300.0; }, xs), 2);
    for (double x : { -1000.0, 20.0, 123.0, 5000.0 })
        EXPECT_NEAR (row.yAt (x), 300.0, 1e-7) << x;

    // Singular systems and no points give all-zero coefficients.
    const auto upright = mv::fitPolynomial ({ { 50, 1 }, { 50, 2 }, { 50, 3 } }, 1);
    EXPECT_EQ (upright.c0, 0);
    EXPECT_EQ (upright.c1, 0);
    const auto twoPoints = mv::fitPolynomial ({ { 0, 1 }, { 10, 2 } }, 2);
    EXPECT_EQ (twoPoints.c0, 0);
    EXPECT_EQ (twoPoints.c2, 0);
    const auto none = mv::fitPolynomial ({}, 2);
    EXPECT_EQ (none.c0, 0);
    EXPECT_EQ (none.x1, 0);
}

TEST (CurvedStaves, LinesContinueAlongTheirTangentBeyondTheMeasuredColumns)
{
    mv::StaffLineFit line;
    line.c0 = 40;
    line.c1 = 0.1;
    line.c2 = 0.0001;
    line.x0 = 100;
    line.x1 = 2000;
    auto poly = [&] (double x) { return line.c0 + line.c1 * x + line.c2 * x * x; };
    auto slope = [&] (double x) { return line.c1 + 2 * line.c2 * x; };
    EXPECT_DOUBLE_EQ (line.yAt (1000), poly (1000));
    EXPECT_NEAR (line.yAt (2500), line.yAt (2000) + slope (2000) * 500, 1e-9);
    EXPECT_NEAR (line.yAt (40), line.yAt (100) - slope (100) * 60, 1e-9);
}

TEST (CurvedStaves, PagesTooNarrowOrShortHoldNoStaves)
{
    struct Case
    {
        int width, height;
        size_t staves;
    };
    const Case cases[] = { { 191, 400, 0 }, { 192, 49, 0 }, { 192, 50, 1 }, { 600, 400, 1 } };
    for (const auto& c : cases)
    {
        stafftest::Drawing d;
        d.width = c.width;
        d.height = c.height;
        d.left = 0;
        d.right = c.width;
        d.thickness = 1;
        d.noteHeads = false;
        d.staves = { { 10, 8 } };
        EXPECT_EQ (mv::fitStaves (stafftest::draw (d)).size(), c.staves) << c.width << "x" << c.height;
    }
    EXPECT_TRUE (mv::fitStaves (mv::GreyMap (1000, 500)).empty());
}

TEST (CurvedStaves, StavesNeedEvenGapsAndTheWindowMovesOnByOneLine)
{
    struct Case
    {
        const char* name;
        std::vector<double> rows; // of single lines, drawn as one-line staves' tops
        std::vector<double> tops;
    };
    const Case cases[] = {
        { "even", { 100, 110, 120, 130, 140 }, { 100 } },
        { "last gap 1.4 spaces", { 100, 110, 120, 130, 144 }, {} },
        { "first gap too wide", { 86, 100, 110, 120, 130, 140 }, { 100 } },
        { "gap below 0.7 spaces", { 100, 106, 116, 126, 136 }, {} },
    };
    for (const auto& c : cases)
    {
        // Each line drawn as its own row across the page, with no heads.
        mv::GreyMap page (960, 300);
        for (double row : c.rows)
            for (int x = 0; x < page.width; ++x)
                page.at (x, (int) row) = page.at (x, (int) row + 1) = 0;
        const auto staves = mv::fitStaves (page);
        const auto tops = staveTops (staves, 480);
        ASSERT_EQ (tops.size(), c.tops.size()) << c.name;
        for (size_t i = 0; i < tops.size(); ++i)
            EXPECT_NEAR (tops[i], c.tops[i], 1.0) << c.name;
    }
}

TEST (CurvedStaves, ALineFollowedTwiceKeepsTheLongerMeasurement)
{
    // The first line is broken for five strips, so it is followed as two tracks; the second
    // piece lies a row lower. Merging keeps the longer piece, whose height the stave shows (a
    // two-row line peaks at its lower row).
    struct Case
    {
        int breakStart, breakEnd; // strips without the first line
        double expectedTop;
    };
    const Case cases[] = { { 7, 12, 102 }, { 12, 17, 101 } };
    for (const auto& c : cases)
    {
        const int s = 40;
        mv::GreyMap page (24 * s, 300);
        for (int x = 0; x < page.width; ++x)
        {
            const int strip = x / s;
            if (strip < c.breakStart)
                page.at (x, 100) = page.at (x, 101) = 0;
            else if (strip >= c.breakEnd)
                page.at (x, 101) = page.at (x, 102) = 0;
            for (int line = 1; line < 5; ++line)
                page.at (x, 100 + 10 * line) = page.at (x, 101 + 10 * line) = 0;
        }
        const auto staves = mv::fitStaves (page);
        ASSERT_EQ (staves.size(), 1u) << c.breakStart;
        EXPECT_NEAR (staves[0].topLine.yAt (page.width * 0.5), c.expectedTop, 0.01) << c.breakStart;
        EXPECT_NEAR (staves[0].staffSpace, (141 - c.expectedTop) / 4, 0.01);
    }
}

TEST (CurvedStaves, BentSystemsComeOutStraight)
{
    // A grand staff whose lines bow downwards by ten rows in the middle.
    stafftest::Drawing d;
    d.height = 400;
    d.left = 20;
    d.right = 980;
    d.staves = stafftest::grandStaves (1, 120);
    d.shift = stafftest::bend (10, d.width);
    const auto page = stafftest::draw (d);

    const auto staves = mv::fitStaves (page);
    ASSERT_EQ (staves.size(), 2u);
    const auto crop = mv::cropSystem (page, staves[0], staves[1]);
    ASSERT_TRUE (crop.image.isValid());
    EXPECT_NEAR (crop.staffSpace, 10.0f, 0.2f);

    const double cx = page.width * 0.5;
    const double height = staves[1].bottomLine.yAt (cx) - staves[0].topLine.yAt (cx);
    const double margin = 4.0 * crop.staffSpace;
    EXPECT_NEAR (height, 140.0, 1.0);
    EXPECT_EQ (crop.image.getHeight(), (int) std::lround (2 * margin + height));
    EXPECT_GE (crop.rect.getX(), 0);
    EXPECT_LE (crop.rect.getRight(), page.width);
    EXPECT_EQ (crop.image.getWidth(), crop.rect.getWidth());
    // The ink spans columns 20 to 979, widened by a staff space and cut at the page's edge.
    EXPECT_EQ (crop.rect.getX(), 10);
    EXPECT_EQ (crop.rect.getRight(), 990);
    EXPECT_EQ (crop.rect.getY(), (int) (staves[0].topLine.yAt (cx) - margin));

    // In every column across the staff, the first line lies at the margin and the last at the
    // margin plus the height at the centre, and nothing dark lies beyond the note heads on
    // those lines (half a space).
    const int first = (int) std::lround (margin), last = (int) std::lround (margin + height);
    for (int x = 20; x < crop.image.getWidth() - 20; x += 7)
    {
        for (int row : { first, last })
        {
            const auto near = stafftest::darkRows (crop.image, x, row - 2, row + 2);
            EXPECT_FALSE (near.empty()) << "column " << x << " row " << row;
        }
        EXPECT_TRUE (stafftest::darkRows (crop.image, x, first - 14, first - 7).empty()) << x;
        EXPECT_TRUE (stafftest::darkRows (crop.image, x, last + 7, last + 14).empty()) << x;
    }
}

TEST (CurvedStaves, ACropWithoutInkIsEmpty)
{
    mv::FittedStave upper, lower;
    upper.topLine.c0 = 100;
    upper.bottomLine.c0 = 140;
    lower.topLine.c0 = 200;
    lower.bottomLine.c0 = 240;
    upper.staffSpace = lower.staffSpace = 10;
    const auto crop = mv::cropSystem (mv::GreyMap (500, 400), upper, lower);
    EXPECT_FALSE (crop.image.isValid());
    EXPECT_TRUE (crop.rect.isEmpty());
    EXPECT_EQ (crop.staffSpace, 10.0f);

    // Lines far off the page describe no system on it.
    lower.bottomLine.c0 = 1e12;
    EXPECT_FALSE (mv::cropSystem (mv::GreyMap (500, 400, 0), upper, lower).image.isValid());
}
