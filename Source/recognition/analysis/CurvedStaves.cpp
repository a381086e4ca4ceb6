#include "CurvedStaves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mv
{
namespace
{
constexpr int stripCount = 24;

/** The rows where a strip's darkness stands out from its neighbourhood: the profile of mean
    darkness per row, smoothed over three rows, less its running median over 25 rows, and the
    local maxima of that residual above 0.3 of its 99th percentile. */
std::vector<double> stripPeaks (const std::uint32_t* sums, int height, int stripWidth)
{
    const auto h = (size_t) height;
    std::vector<float> p (h), q (h), r (h);
    const float scale = (float) stripWidth * 255.0f;
    for (size_t y = 0; y < h; ++y)
        p[y] = (float) sums[y] / scale;

    q = p;
    for (size_t y = 1; y + 1 < h; ++y)
        q[y] = (p[y - 1] + p[y] + p[y + 1]) / 3.0f;

    // The window of rows y − 12 to y + 12 (within the strip) kept sorted as it slides: one
    // value leaves and one enters per row, and its median is the middle value.
    std::array<float, 25> window{};
    int n = 0;
    const auto insert = [&] (float value)
    {
        int i = n++;
        for (; i > 0 && value < window[(size_t) i - 1]; --i)
            window[(size_t) i] = window[(size_t) i - 1];
        window[(size_t) i] = value;
    };
    const auto remove = [&] (float value)
    {
        int i = 0;
        while (window[(size_t) i] != value)
            ++i;
        for (--n; i < n; ++i)
            window[(size_t) i] = window[(size_t) i + 1];
    };
    for (int y = 0; y < std::min (height, 12); ++y)
        insert (q[(size_t) y]);
    for (int y = 0; y < height; ++y)
    {
        if (y - 13 >= 0)
            remove (q[(size_t) y - 13]);
        if (y + 12 < height)
            insert (q[(size_t) y + 12]);
        r[(size_t) y] = q[(size_t) y] - window[(size_t) (n / 2)];
    }

    auto sorted = r;
    const auto index = (size_t) std::floor ((double) (height - 1) * 0.99);
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) index, sorted.end());
    const float threshold = 0.3f * sorted[index];

    std::vector<double> peaks;
    for (size_t y = 1; y + 1 < h; ++y)
        if (r[y] > threshold && r[y] >= r[y - 1] && r[y] > r[y + 1])
            peaks.push_back ((double) y);
    return peaks;
}

/** The most common distance between neighbouring peaks, from 4 to 60 rows, counting each
    distance with its two neighbours; 0 when no such distance occurs. */
int estimateStaffSpace (const std::vector<std::vector<double>>& peaks)
{
    std::array<int, 64> counts{};
    for (const auto& strip : peaks)
        for (size_t i = 1; i < strip.size(); ++i)
        {
            const int d = roundHalfAway (strip[i] - strip[i - 1]);
            if (d >= 4 && d <= 60)
                ++counts[(size_t) d];
        }

    int best = 0, bestSum = 0;
    for (int d = 4; d <= 60; ++d)
    {
        const int sum = counts[(size_t) d - 1] + counts[(size_t) d] + counts[(size_t) d + 1];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = d;
        }
    }
    return best;
}

struct Track
{
    std::vector<std::pair<double, double>> points; // (strip centre, row)
    int misses = 0;
    bool active = true;
};

/** The untaken peak nearest to `row` and closer than `reach`, the upper one on equal
    distances; -1 when there is none. Peaks are in ascending rows. */
int nearestPeak (const std::vector<double>& peaks, const std::vector<bool>& taken, double row, double reach)
{
    const auto split = (int) (std::lower_bound (peaks.begin(), peaks.end(), row) - peaks.begin());
    int above = -1, below = -1;
    for (int i = split - 1; i >= 0 && row - peaks[(size_t) i] < reach; --i)
        if (!taken[(size_t) i])
        {
            above = i;
            break;
        }
    for (int i = split; i < (int) peaks.size() && peaks[(size_t) i] - row < reach; ++i)
        if (!taken[(size_t) i])
        {
            below = i;
            break;
        }
    if (above < 0)
        return below;
    if (below < 0)
        return above;
    return (row - peaks[(size_t) above] <= peaks[(size_t) below] - row) ? above : below;
}

/** Follows the peaks from strip to strip: each active track takes the nearest peak to where its
    last two points lead, and gives up after four strips in a row without one. */
std::vector<Track> trackLines (const std::vector<std::vector<double>>& peaks, int stripWidth, int staffSpace)
{
    std::vector<Track> tracks;
    const double reach = 0.35 * staffSpace;
    for (int j = 0; j < (int) peaks.size(); ++j)
    {
        const auto& strip = peaks[(size_t) j];
        const double centre = (double) (j * stripWidth) + (double) stripWidth * 0.5;
        std::vector<bool> taken (strip.size(), false);
        for (auto& track : tracks)
        {
            if (!track.active)
                continue;
            const auto& last = track.points.back();
            double predicted = last.second;
            if (track.points.size() >= 2)
            {
                const auto& before = track.points[track.points.size() - 2];
                predicted +=
                    (last.second - before.second) / (last.first - before.first) * (centre - last.first);
            }
            const int found = nearestPeak (strip, taken, predicted, reach);
            if (found >= 0)
            {
                track.points.emplace_back (centre, strip[(size_t) found]);
                taken[(size_t) found] = true;
                track.misses = 0;
            }
            else if (++track.misses >= 4)
            {
                track.active = false;
            }
        }
        for (size_t i = 0; i < strip.size(); ++i)
            if (!taken[i])
                tracks.push_back ({ { { centre, strip[i] } }, 0, true });
    }
    return tracks;
}
} // namespace

double StaffLineFit::yAt (double x) const noexcept
{
    const double X = x < x0 ? x0 : std::min (x, x1);
    return c0 + c1 * X + c2 * X * X + (c1 + 2.0 * c2 * X) * (x - X);
}

StaffLineFit fitPolynomial (const std::vector<std::pair<double, double>>& points, int degree)
{
    StaffLineFit fit;
    if (points.empty())
        return fit;
    fit.x0 = points.front().first;
    fit.x1 = points.back().first;

    const int d = std::clamp (degree, 1, 2);
    const int n = d + 1;
    double mean = 0.0;
    for (const auto& point : points)
        mean += point.first;
    mean /= (double) points.size();

    // Normal equations in u = x - mean, as an augmented matrix.
    double a[3][4] = {};
    for (const auto& [x, y] : points)
    {
        const double u = x - mean;
        const double powers[5] = { 1.0, u, u * u, u * u * u, u * u * u * u };
        for (int i = 0; i < n; ++i)
        {
            for (int j = 0; j < n; ++j)
                a[i][j] += powers[i + j];
            a[i][n] += powers[i] * y;
        }
    }

    for (int column = 0; column < n; ++column)
    {
        int pivot = column;
        for (int row = column + 1; row < n; ++row)
            if (std::abs (a[row][column]) > std::abs (a[pivot][column]))
                pivot = row;
        if (std::abs (a[pivot][column]) < 1e-12)
            return fit;
        std::swap (a[pivot], a[column]);
        const double divisor = a[column][column];
        for (int j = column; j <= n; ++j)
            a[column][j] /= divisor;
        for (int row = 0; row < n; ++row)
        {
            if (row == column)
                continue;
            const double factor = a[row][column];
            for (int j = column; j <= n; ++j)
                a[row][j] -= factor * a[column][j];
        }
    }

    const double a0 = a[0][n], a1 = a[1][n], a2 = d == 2 ? a[2][n] : 0.0;
    fit.c0 = a0 - mean * a1 + mean * mean * a2;
    fit.c1 = a1 - 2.0 * mean * a2;
    fit.c2 = a2;
    return fit;
}

std::vector<FittedStave> fitStaves (const GreyMap& page)
{
    const int w = page.width, h = page.height;
    const int s = w / stripCount;
    if (s < 8 || h < 50)
        return {};

    // Darkness of every strip and row, gathered in one pass down the page.
    std::vector<std::uint32_t> sums ((size_t) stripCount * (size_t) h);
    for (int y = 0; y < h; ++y)
    {
        const auto* row = page.row (y);
        for (int j = 0; j < stripCount; ++j)
        {
            std::uint32_t sum = 0;
            for (int x = j * s; x < (j + 1) * s; ++x)
                sum += 255u - row[x];
            sums[(size_t) j * (size_t) h + (size_t) y] = sum;
        }
    }

    std::vector<std::vector<double>> peaks ((size_t) stripCount);
    for (int j = 0; j < stripCount; ++j)
        peaks[(size_t) j] = stripPeaks (sums.data() + (size_t) j * (size_t) h, h, s);

    const int staffSpace = estimateStaffSpace (peaks);
    if (staffSpace == 0)
        return {};

    std::vector<StaffLineFit> lines;
    for (const auto& track : trackLines (peaks, s, staffSpace))
        if (track.points.size() >= 6)
        {
            auto line = fitPolynomial (track.points, 2);
            line.x0 -= s * 0.5;
            line.x1 += s * 0.5;
            lines.push_back (line);
        }

    // Top to bottom at the centre column; a line less than half a staff space below the last
    // one kept is the same line followed twice, and the longer measurement stays.
    const double cx = w * 0.5;
    std::stable_sort (lines.begin(), lines.end(),
                      [cx] (const StaffLineFit& a, const StaffLineFit& b)
                      { return a.yAt (cx) < b.yAt (cx); });
    std::vector<StaffLineFit> kept;
    for (const auto& line : lines)
    {
        if (!kept.empty() && line.yAt (cx) - kept.back().yAt (cx) < 0.5 * staffSpace)
        {
            if (line.x1 - line.x0 > kept.back().x1 - kept.back().x0)
                kept.back() = line;
            continue;
        }
        kept.push_back (line);
    }

    std::vector<FittedStave> staves;
    for (size_t k = 0; k + 4 < kept.size();)
    {
        double gaps[4], smallest = 1e300, largest = -1e300, sum = 0.0;
        for (size_t i = 0; i < 4; ++i)
        {
            gaps[i] = kept[k + i + 1].yAt (cx) - kept[k + i].yAt (cx);
            smallest = std::min (smallest, gaps[i]);
            largest = std::max (largest, gaps[i]);
            sum += gaps[i];
        }
        if (smallest > 0.7 * staffSpace && largest < 1.3 * staffSpace)
        {
            FittedStave stave;
            stave.topLine = kept[k];
            stave.bottomLine = kept[k + 4];
            const double x0 = std::min (stave.topLine.x0, stave.bottomLine.x0);
            const double x1 = std::max (stave.topLine.x1, stave.bottomLine.x1);
            stave.topLine.x0 = stave.bottomLine.x0 = x0;
            stave.topLine.x1 = stave.bottomLine.x1 = x1;
            stave.staffSpace = (float) (sum * 0.25);
            staves.push_back (stave);
            k += 5;
        }
        else
        {
            ++k;
        }
    }
    return staves;
}

SystemCrop cropSystem (const GreyMap& page, const FittedStave& upper, const FittedStave& lower)
{
    GreyMap raster;
    return cropSystem (page, upper, lower, raster);
}

SystemCrop cropSystem (const GreyMap& page, const FittedStave& upper, const FittedStave& lower,
                       GreyMap& raster)
{
    jassert (&page != &raster);
    const int w = page.width, h = page.height;
    const double cx = w * 0.5;
    const double top = upper.topLine.yAt (cx);
    const double bottom = lower.bottomLine.yAt (cx);
    const double m = bottom - top;
    const float o = (upper.staffSpace + lower.staffSpace) * 0.5f;
    const float t = 4.0f * o;

    SystemCrop crop;
    crop.staffSpace = o;
    // A system taller than its page cannot come from its staves: refusing it keeps the raster
    // from growing without bound on lines fitted to noise.
    if (page.isEmpty() || !std::isfinite (m) || m > h || !std::isfinite (o) || std::abs (o) > (float) h)
        return crop;

    const int outHeight = roundHalfAway (2.0 * t + m);
    // Every row is written below; with no rows at all no ink is found either.
    raster.setSize (w, std::max (outHeight, 0));

    // Each column's source row is linear in the output row n: Y = (n - t) × k + yTop. It is
    // followed in 16.16 fixed point from each column's own start, adding the column's step once
    // per output row (exactly its start plus n steps: no drift along a column), with 16-bit
    // interpolation weights, row by row so that neighbouring columns read neighbouring source
    // pixels. Rows outside the page count as white.
    constexpr double one = 65536.0;
    std::vector<std::int64_t> position ((size_t) w), step ((size_t) w);
    for (int x = 0; x < w; ++x)
    {
        const double yTop = upper.topLine.yAt (x);
        const double k = (lower.bottomLine.yAt (x) - yTop) / std::max (m, 1.0);
        position[(size_t) x] = (std::int64_t) std::llround ((yTop - (double) t * k) * one);
        step[(size_t) x] = (std::int64_t) std::llround (k * one);
    }

    const auto lastRow = (std::uint64_t) h - 1;
    for (int n = 0; n < outHeight; ++n)
    {
        auto* out = raster.row (n);
        // Neighbouring columns mostly read the same source rows: runs of columns that do are
        // blended straight along those two rows, and runs where both are paper are paper.
        for (int x = 0; x < w;)
        {
            const auto l = (std::int64_t) (position[(size_t) x] >> 16);
            int end = x + 1;
            while (end < w && (position[(size_t) end] >> 16) == l)
                ++end;
            if ((std::uint64_t) l < lastRow) // 0 <= l < h - 1
            {
                const auto* above = page.row ((int) l);
                const auto* below = above + w;
                std::uint8_t allWhite = 255;
                for (int i = x; i < end; ++i)
                    allWhite &= above[i] & below[i];
                if (allWhite == 255)
                    std::fill (out + x, out + end, (std::uint8_t) 255);
                else
                    for (int i = x; i < end; ++i)
                    {
                        const auto f = (std::uint32_t) (position[(size_t) i] & 0xffff);
                        out[i] = (std::uint8_t) (((65536u - f) * above[i] + f * below[i] + 32768u) >> 16);
                    }
            }
            else
            {
                for (int i = x; i < end; ++i)
                {
                    const auto f = (std::uint32_t) (position[(size_t) i] & 0xffff);
                    const std::uint32_t above = l == h - 1 ? page.at (i, h - 1) : 255u;
                    const std::uint32_t below = l == -1 ? page.at (i, 0) : 255u;
                    out[i] = (std::uint8_t) (((65536u - f) * above + f * below + 32768u) >> 16);
                }
            }
            x = end;
        }
        for (int x = 0; x < w; ++x)
            position[(size_t) x] += step[(size_t) x];
    }

    // The columns of the outermost ink between the system's first and last lines: each row is
    // searched from either end only as far as the ink found so far.
    int leftmost = w, rightmost = -1;
    const int firstInkRow = std::max ((int) t, 0);
    const int lastInkRow = std::min ((int) ((double) t + m) - 1, outHeight - 1);
    for (int n = firstInkRow; n <= lastInkRow; ++n)
    {
        const auto* row = raster.row (n);
        for (int x = 0; x < leftmost; ++x)
            if (isDark (row[x]))
            {
                leftmost = x;
                break;
            }
        for (int x = w - 1; x > rightmost; --x)
            if (isDark (row[x]))
            {
                rightmost = x;
                break;
            }
    }
    if (leftmost >= rightmost)
        return crop;

    const int p = (int) o;
    const int x = std::max (0, leftmost - p);
    const int width = std::min (rightmost + p, w - 1) - x + 1;
    const int y = (int) (top - (double) t);
    crop.rect = { x, y, width, (int) (bottom + (double) t) - y };
    crop.image = raster.toImage ({ x, 0, width, outHeight });
    return crop;
}
} // namespace mv
