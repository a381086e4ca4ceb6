#include "SystemDetection.h"
#include "PageNormalisation.h"
#include "recognition/pages/PageImage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mv
{
namespace
{
/** Staves paired top to bottom: stave i goes with i + 1 unless the gap below it is more than
    1.3 times the gap below i + 1, when it stays alone. A last stave without partner is left. */
template <typename Real>
std::vector<std::pair<size_t, size_t>> pairStaves (const std::vector<Real>& tops,
                                                   const std::vector<Real>& bottoms)
{
    std::vector<std::pair<size_t, size_t>> pairs;
    const size_t count = tops.size();
    for (size_t i = 0; i + 1 < count;)
    {
        const Real gapBelow = tops[i + 1] - bottoms[i];
        const Real nextGap = i + 2 < count ? tops[i + 2] - bottoms[i + 1] : (Real) 1000000000;
        if (gapBelow > (Real) 1.3 * nextGap)
        {
            ++i;
        }
        else
        {
            pairs.emplace_back (i, i + 1);
            i += 2;
        }
    }
    return pairs;
}

/** The leftmost and rightmost columns holding a dark pixel in rows `first` to `last`. */
std::pair<int, int> inkColumns (const GreyMap& map, int first, int last)
{
    int leftmost = map.width, rightmost = -1;
    for (int y = std::max (first, 0); y <= std::min (last, map.height - 1); ++y)
    {
        const auto* row = map.row (y);
        for (int x = 0; x < leftmost; ++x)
            if (isDark (row[x]))
            {
                leftmost = x;
                break;
            }
        for (int x = map.width - 1; x > rightmost; --x)
            if (isDark (row[x]))
            {
                rightmost = x;
                break;
            }
    }
    return { leftmost, rightmost };
}
} // namespace

std::vector<float> findStaffLines (const GreyMap& page)
{
    std::vector<int> counts ((size_t) std::max (page.height, 0));
    int leftmost = page.width, rightmost = -1;
    const int width = page.width;
    for (int y = 0; y < page.height; ++y)
    {
        const auto* row = page.row (y);
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += isDark (row[x]);
        counts[(size_t) y] = count;
        if (count == 0)
            continue;
        // The outermost ink so far: each row is searched from either end only as far as that.
        for (int x = 0; x < leftmost; ++x)
            if (isDark (row[x]))
            {
                leftmost = x;
                break;
            }
        for (int x = width - 1; x > rightmost; --x)
            if (isDark (row[x]))
            {
                rightmost = x;
                break;
            }
    }
    if (rightmost < 0)
        return {};

    const float threshold = 0.3f * (float) (rightmost - leftmost + 1);
    std::vector<float> lines;
    for (int y = 0; y < page.height;)
    {
        if ((float) counts[(size_t) y] <= threshold)
        {
            ++y;
            continue;
        }
        const int first = y;
        while (y + 1 < page.height && (float) counts[(size_t) y + 1] > threshold)
            ++y;
        lines.push_back ((float) (first + y) / 2.0f);
        ++y;
    }
    return lines;
}

std::vector<StaveRows> groupStaves (const std::vector<float>& lines)
{
    std::vector<StaveRows> staves;
    for (size_t k = 0; k + 4 < lines.size();)
    {
        float smallest = lines[k + 1] - lines[k], largest = smallest;
        for (size_t i = 1; i < 4; ++i)
        {
            const float gap = lines[k + i + 1] - lines[k + i];
            smallest = std::min (smallest, gap);
            largest = std::max (largest, gap);
        }
        if (largest < 1.5f * smallest && largest < 80.0f && smallest > 2.0f)
        {
            const float top = lines[k], bottom = lines[k + 4];
            staves.push_back ({ top, bottom, (bottom - top) * 0.25f });
            k += 5;
        }
        else
        {
            ++k;
        }
    }
    return staves;
}

namespace
{
/** The straight detector's systems without their pictures: the whole analysis copies out only
    the pictures of the detector that wins. */
std::vector<SystemCrop> systemAreasByRows (const GreyMap& map, std::int32_t& staffCount)
{
    const auto staves = groupStaves (findStaffLines (map));
    staffCount = (std::int32_t) staves.size();

    std::vector<float> tops, bottoms;
    for (const auto& stave : staves)
    {
        tops.push_back (stave.top);
        bottoms.push_back (stave.bottom);
    }

    std::vector<SystemCrop> systems;
    for (const auto& [upperIndex, lowerIndex] : pairStaves (tops, bottoms))
    {
        const auto& a = staves[upperIndex];
        const auto& b = staves[lowerIndex];
        const float g = (a.staffSpace + b.staffSpace) * 0.5f;
        const float topEdge = std::floor (a.top - 4.0f * g);
        const float bottomEdge = std::ceil (b.bottom + 4.0f * g);

        const auto [leftmost, rightmost] = inkColumns (map, (int) a.top, (int) b.bottom);
        if (leftmost >= rightmost)
            continue;

        const int x0 = std::max (0, (int) ((float) leftmost - g));
        const int x1 = std::min (map.width, (int) ((float) rightmost + g));
        const int y0 = std::max (0, (int) topEdge);
        const int y1 = std::min (map.height, (int) bottomEdge);

        SystemCrop crop;
        crop.staffSpace = g;
        if (x1 - x0 >= 0 && y1 - y0 >= 0)
            crop.rect = { x0, y0, x1 - x0, y1 - y0 };
        systems.push_back (std::move (crop));
    }
    return systems;
}
} // namespace

std::vector<SystemCrop> findSystemsByRows (const GreyMap& map, const juce::Image& page,
                                           std::int32_t& staffCount)
{
    auto systems = systemAreasByRows (map, staffCount);
    for (auto& crop : systems)
    {
        // An independent copy: a clipped image would share, and keep alive, the whole page.
        const auto area = crop.rect.getIntersection (page.getBounds());
        if (!area.isEmpty())
            crop.image = toGreyImage (page.getClippedImage (area));
    }
    return systems;
}

PageAnalysis findSystemsOnPage (const juce::Image& pageImage)
{
    PageWorkspace workspace;
    return findSystemsOnPage (pageImage, workspace);
}

PageAnalysis findSystemsOnPage (const juce::Image& pageImage, PageWorkspace& workspace)
{
    PageAnalysis analysis;
    if (!pageImage.isValid())
        return analysis;

    auto& map = workspace.page;
    map.assign (pageImage);
    map = normaliseGreyMap (std::move (map));
    // The skew is measured on a third of the page, reduced so that thin staff lines stay ink.
    darkestOfBlocks (map, 3, workspace.reduced);
    analysis.skewDegrees = estimateSkew (workspace.reduced);
    // The page is turned straight into the image delivered, and the detectors read it back
    // into the raster: one page of memory less than turning raster to raster.
    analysis.page = rotateToImage (map, -analysis.skewDegrees);
    if (std::abs (analysis.skewDegrees) >= 0.01f)
        map.assign (analysis.page);

    std::int32_t straightCount = 0;
    auto straight = systemAreasByRows (map, straightCount);

    // The curved detector wins only with more systems than the straight one: with no more
    // pairs of staves than that, its systems are not worth straightening.
    const auto staves = fitStaves (map);
    std::vector<SystemCrop> curved;
    if (staves.size() >= 2)
    {
        const double cx = map.width * 0.5;
        std::vector<double> tops, bottoms;
        for (const auto& stave : staves)
        {
            tops.push_back (stave.topLine.yAt (cx));
            bottoms.push_back (stave.bottomLine.yAt (cx));
        }
        const auto pairs = pairStaves (tops, bottoms);
        if (pairs.size() > straight.size())
            for (const auto& [upperIndex, lowerIndex] : pairs)
            {
                auto crop = cropSystem (map, staves[upperIndex], staves[lowerIndex], workspace.system);
                if (crop.image.isValid())
                    curved.push_back (std::move (crop));
            }
    }

    if (curved.size() > straight.size())
    {
        analysis.systems = std::move (curved);
        analysis.staffCount = (std::int32_t) staves.size();
        analysis.dewarped = true;
    }
    else
    {
        // The pictures are the page's own pixels, copied from the raster the page was made of.
        for (auto& crop : straight)
            crop.image = map.toImage (crop.rect);
        analysis.systems = std::move (straight);
        analysis.staffCount = straightCount;
    }
    return analysis;
}
} // namespace mv
