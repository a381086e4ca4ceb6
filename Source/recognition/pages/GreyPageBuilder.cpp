/*
 * Turns grey rows into a single-channel image, copying them when the size is unchanged and
 * otherwise sharing each source pixel's weight among the target pixels it overlaps. addRow spreads
 * a row over columnSums, then adds those sums to current and, where the row straddles a target
 * row's end, to next. emitRow divides a full accumulator into image bytes, and finish hands the
 * image out once the last source row has arrived. reduceGreyImage drives the same path from an
 * image already in memory.
 */
#include "GreyPageBuilder.h"
#include "PageImage.h"

#include <algorithm>

namespace mv
{
juce::Point<int> scaledPageSize (int width, int height, int from, int to) noexcept
{
    // The clamp keeps the divisor above zero, and 64 bits hold the doubled product. Adding f
    // before dividing by 2f rounds halves up: v = 5 with to / from = 1 / 2 gives (10 + 2) / 4 = 3.
    const std::int64_t f = std::max (from, 1), t = std::max (to, 0);
    // round (v × to / from) with halves away from zero, in exact integers
    auto scaled = [&] (std::int64_t v)
    { return (int) std::max<std::int64_t> (1, (2 * v * t + f) / (2 * f)); };
    return { scaled (width), scaled (height) };
}

juce::Point<int> fittedPageSize (int width, int height, int maxSide) noexcept
{
    const int side = std::max (maxSide, 1);
    const int longest = std::max (width, height);
    if (longest <= side)
        return { width, height };
    return scaledPageSize (width, height, longest, side);
}

GreyPageBuilder::GreyPageBuilder (int sourceW, int sourceH, int maxSide)
    : GreyPageBuilder (sourceW, sourceH, fittedPageSize (sourceW, sourceH, maxSide))
{
}

// Clamping the target to the source keeps tw ≤ sw and th ≤ sh, which addRow's split into at most
// two parts relies on. page must be declared before pixels, because pixels maps it during
// construction.
GreyPageBuilder::GreyPageBuilder (int sourceW, int sourceH, juce::Point<int> targetSize)
    : sourceWidth (sourceW)
    , sourceHeight (sourceH)
    , targetWidth (std::clamp (targetSize.x, 1, std::max (sourceW, 1)))
    , targetHeight (std::clamp (targetSize.y, 1, std::max (sourceH, 1)))
    , reducing (targetWidth != sourceW || targetHeight != sourceH)
    , page (juce::Image::SingleChannel, targetWidth, targetHeight, false)
    , pixels (std::make_unique<juce::Image::BitmapData> (page, juce::Image::BitmapData::writeOnly))
{
    if (reducing)
    {
        // A source row is targetHeight units tall and a target row sourceHeight units, so the
        // first target row ends here.
        rowBoundary = (std::uint64_t) sourceHeight;
        columnSums.resize ((size_t) targetWidth);
        current.resize ((size_t) targetWidth);
        next.resize ((size_t) targetWidth);
    }
}

GreyPageBuilder::~GreyPageBuilder() = default;

void GreyPageBuilder::addRow (const std::uint8_t* grey)
{
    if (sourceRow >= sourceHeight)
        return;

    if (!reducing)
    {
        std::copy (grey, grey + sourceWidth, pixels->getLinePointer (sourceRow++));
        return;
    }

    // Source column x spans [x·tw, (x+1)·tw) and target column X spans [X·sw, (X+1)·sw) in
    // units of 1/(sw·tw) of the row; since tw ≤ sw a source pixel meets at most two columns.
    const auto sw = (std::uint64_t) sourceWidth, tw = (std::uint64_t) targetWidth;
    std::fill (columnSums.begin(), columnSums.end(), 0);
    std::uint64_t boundary = sw;
    size_t column = 0;
    for (std::uint64_t x = 0; x < sw; ++x)
    {
        const std::uint64_t start = x * tw, end = start + tw;
        // With sw = 5 and tw = 2, pixel 2 spans 4 to 6 and gives one unit to each side of boundary
        // 5; pixel 3 starts at 6 and moves on to column 1. The last pixel ends exactly on the last
        // boundary, so column + 1 stays in range.
        if (start >= boundary)
        {
            ++column;
            boundary += sw;
        }
        const std::uint64_t v = grey[x];
        if (end <= boundary)
        {
            columnSums[column] += v * tw;
        }
        else
        {
            columnSums[column] += v * (boundary - start);
            columnSums[column + 1] += v * (end - boundary);
        }
    }

    // The same split down the page, with rows measured in 1/targetHeight source rows.
    const auto sh = (std::uint64_t) sourceHeight, th = (std::uint64_t) targetHeight;
    const std::uint64_t start = (std::uint64_t) sourceRow * th, end = start + th;
    // A target row is written only when a source row starts at or past its end. next already holds
    // the overlap of the row before, so it becomes current, and the old buffer is cleared for
    // reuse.
    if (start >= rowBoundary)
    {
        emitRow (current);
        std::swap (current, next);
        std::fill (next.begin(), next.end(), 0);
        rowBoundary += sh;
    }
    if (end <= rowBoundary)
    {
        for (size_t i = 0; i < columnSums.size(); ++i)
            current[i] += columnSums[i] * th;
    }
    else
    {
        const std::uint64_t above = rowBoundary - start, below = end - rowBoundary;
        for (size_t i = 0; i < columnSums.size(); ++i)
        {
            current[i] += columnSums[i] * above;
            next[i] += columnSums[i] * below;
        }
    }

    // No later row will cross the final boundary, so the last target row is written here.
    if (++sourceRow == sourceHeight)
        emitRow (current);
}

void GreyPageBuilder::emitRow (const std::vector<std::uint64_t>& sums)
{
    if (targetRow >= targetHeight)
        return;
    // Each target pixel gathers sw × sh units of weight in all.
    const std::uint64_t total = (std::uint64_t) sourceWidth * (std::uint64_t) sourceHeight;
    auto* line = pixels->getLinePointer (targetRow++);
    // Half of total is added to round to nearest: greys 10, 10, 10 and 13 reduced to one pixel sum
    // to 43, and (43 + 2) / 4 gives 11.
    for (size_t i = 0; i < sums.size(); ++i)
        line[i] = (std::uint8_t) std::min<std::uint64_t> (255, (sums[i] + total / 2) / total);
}

juce::Image GreyPageBuilder::finish()
{
    if (sourceRow < sourceHeight || !page.isValid())
        return {};
    // Write access must end before the image leaves the builder. The exchange leaves page invalid,
    // so a second call returns an invalid image.
    pixels.reset();
    return std::exchange (page, juce::Image());
}

juce::Image reduceGreyImage (const juce::Image& image, juce::Point<int> targetSize)
{
    if (!image.isValid())
        return {};

    GreyPageBuilder page (image.getWidth(), image.getHeight(), targetSize);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::vector<std::uint8_t> row ((size_t) image.getWidth());
    for (int y = 0; y < image.getHeight(); ++y)
    {
        greyRow (data, y, row.data());
        page.addRow (row.data());
    }
    return page.finish();
}
} // namespace mv
