/*
 * Draws synthetic score pages into a grey map and finds dark rows in images. A test fills a
 * Drawing, with staves from `grandStaves` and a shift from `slant` or `bend` if it wants them, and
 * `draw` takes the lines, bar lines and note heads from one row formula, so all three follow the
 * same curve.
 */
#include "StaffPages.h"

#include <cmath>

namespace stafftest
{
namespace
{
void fillEllipse (mv::GreyMap& map, double cx, double cy, double rx, double ry, std::uint8_t ink)
{
    for (int y = (int) std::floor (cy - ry); y <= (int) std::ceil (cy + ry); ++y)
        for (int x = (int) std::floor (cx - rx); x <= (int) std::ceil (cx + rx); ++x)
        {
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            if (u * u + v * v <= 1.0 && x >= 0 && y >= 0 && x < map.width && y < map.height)
                map.at (x, y) = ink;
        }
}

// A centre of 120 with thickness 2 fills rows 119 and 120; a centre of 10 with thickness 1 gives
// 9.5, which rounds up to row 10.
void fillRows (mv::GreyMap& map, int x, double centre, int thickness, std::uint8_t ink)
{
    const int first = (int) std::lround (centre - thickness * 0.5);
    for (int y = first; y < first + thickness; ++y)
        if (x >= 0 && y >= 0 && x < map.width && y < map.height)
            map.at (x, y) = ink;
}
} // namespace

std::vector<Stave> grandStaves (int systems, double firstTop, double space, double systemGap)
{
    std::vector<Stave> staves;
    double top = firstTop;
    for (int i = 0; i < systems; ++i)
    {
        staves.push_back ({ top, space });
        // Four spaces of staff and six between the staves put the second top 10 spaces down. With
        // a space of 10, a gap of 100 and a first top of 120, the tops are 120, 220, 360, 460.
        staves.push_back ({ top + 10 * space, space });
        top += 14 * space + systemGap;
    }
    return staves;
}

std::function<double (double)> slant (double degrees, int width)
{
    const double t = std::tan (degrees * 3.14159265358979 / 180.0);
    return [t, width] (double x) { return (x - width * 0.5) * t; };
}

std::function<double (double)> bend (double rows, int width)
{
    return [rows, width] (double x)
    {
        // u runs from -1 to 1 across the page, so 10 rows over a width of 1000 give 10 at column
        // 500, 7.5 at 250 and 0 at the edges.
        const double u = (x - width * 0.5) / (width * 0.5);
        return rows * (1.0 - u * u);
    };
}

mv::GreyMap draw (const Drawing& d)
{
    mv::GreyMap map (d.width, d.height, (std::uint8_t) d.paper);
    const auto ink = (std::uint8_t) d.ink;
    // Calling an empty std::function throws, so a drawing without a shift counts as zero.
    auto shift = [&] (double x) { return d.shift ? d.shift (x) : 0.0; };
    for (const auto& stave : d.staves)
    {
        auto lineRow = [&] (int line, double x)
        { return stave.top + line * stave.space + (line == 4 ? stave.lastGapExtra : 0.0) + shift (x); };
        // `fillRows` clips columns, but the bar lines below check only rows, so `left` and `right`
        // must lie within the page.
        for (int x = d.left; x < d.right; ++x)
            for (int line = 0; line < 5; ++line)
                fillRows (map, x, lineRow (line, x), d.thickness, ink);

        // Bar lines at both ends, then note heads on lines and spaces.
        for (int bar : { d.left, d.right - 2 })
            for (int x = bar; x < bar + 2; ++x)
                for (int y = (int) std::lround (lineRow (0, x)); y <= (int) std::lround (lineRow (4, x)); ++y)
                    if (y >= 0 && y < map.height)
                        map.at (x, y) = ink;
        // The default columns hold 18 heads, from 100 to 865; each sits half a space lower than
        // the one before, and the tenth returns to the first line.
        if (d.noteHeads)
            for (int k = 0; d.left + 40 + k * 45 < d.right - 30; ++k)
            {
                const double x = d.left + 40 + k * 45;
                fillEllipse (map, x, lineRow (0, x) + (k % 9) * stave.space * 0.5, stave.space * 0.65,
                             stave.space * 0.5, ink);
            }
    }
    return map;
}

std::vector<int> darkRows (const juce::Image& image, int x, int from, int to)
{
    std::vector<int> rows;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Rows are clamped to the image but x isn't, so the column must exist. The result ascends, and
    // is empty when the range misses the page.
    for (int y = std::max (from, 0); y <= std::min (to, image.getHeight() - 1); ++y)
        if (mv::isDark (data.getLinePointer (y)[x * data.pixelStride]))
            rows.push_back (y);
    return rows;
}
} // namespace stafftest
