#include "PageNormalisation.h"
#include "recognition/pages/GreyPageBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mv
{
namespace
{
constexpr int tileSize = 32;
constexpr float degreesToRadians = 0.017453292f;

/** The white level of each tile: going down from 255, the first level at which the count of
    pixels at or above it reaches a tenth of the tile (so the 90th percentile), at least 1. */
std::vector<int> tileWhiteLevels (const GreyMap& map, int tilesAcross, int tilesDown)
{
    std::vector<int> levels ((size_t) tilesAcross * (size_t) tilesDown);
    // Four histograms taken in turn along a row: paper repeats one value for long stretches,
    // and counting it into a single counter would make every pixel wait for the one before.
    // A tile holds 1024 pixels, so no histogram counts more than 256 of a value.
    constexpr int ways = 4;
    std::uint16_t histograms[ways][256];
    for (int ty = 0; ty < tilesDown; ++ty)
    {
        const int y0 = ty * tileSize, y1 = std::min (map.height, y0 + tileSize);
        for (int tx = 0; tx < tilesAcross; ++tx)
        {
            const int x0 = tx * tileSize, x1 = std::min (map.width, x0 + tileSize);
            std::fill (&histograms[0][0], &histograms[0][0] + ways * 256, (std::uint16_t) 0);
            for (int y = y0; y < y1; ++y)
            {
                const auto* row = map.row (y);
                int x = x0;
                for (; x + ways <= x1; x += ways)
                    for (int way = 0; way < ways; ++way)
                        ++histograms[way][row[x + way]];
                for (; x < x1; ++x)
                    ++histograms[0][row[x]];
            }

            const std::uint32_t needed = (std::uint32_t) ((x1 - x0) * (y1 - y0) / 10);
            std::uint32_t total = 0;
            int level = 255;
            for (; level > 0; --level)
            {
                for (int way = 0; way < ways; ++way)
                    total += histograms[way][level];
                if (total >= needed)
                    break;
            }
            levels[(size_t) ty * (size_t) tilesAcross + (size_t) tx] = std::max (level, 1);
        }
    }
    return levels;
}

/** Each level raised to the largest of its 3 × 3 neighbourhood. Tiles beyond the border stand
    for their nearest tile inside, which is already in the neighbourhood, so they are skipped. */
std::vector<int> dilateLevels (const std::vector<int>& levels, int across, int down)
{
    std::vector<int> result (levels.size());
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across; ++tx)
        {
            int best = 0;
            for (int y = std::max (ty - 1, 0); y <= std::min (ty + 1, down - 1); ++y)
                for (int x = std::max (tx - 1, 0); x <= std::min (tx + 1, across - 1); ++x)
                    best = std::max (best, levels[(size_t) y * (size_t) across + (size_t) x]);
            result[(size_t) ty * (size_t) across + (size_t) tx] = best;
        }
    return result;
}

/** Where a pixel centre falls between tile centres: the two tiles and the weight of the second. */
struct TileBlend
{
    int first = 0, second = 0;
    float fraction = 0.0f;
};

TileBlend tileBlend (int pixel, int tiles) noexcept
{
    const float u = std::clamp (((float) pixel + 0.5f) / (float) tileSize - 0.5f, 0.0f, (float) (tiles - 1));
    TileBlend blend;
    blend.first = (int) std::floor (u);
    blend.second = std::min (blend.first + 1, tiles - 1);
    blend.fraction = u - (float) blend.first;
    return blend;
}

/** Columns that lie between the same two tile centres. */
struct ColumnSpan
{
    int first = 0, second = 0; // the tiles
    int begin = 0, end = 0;    // the columns
};
} // namespace

GreyMap normaliseGreyMap (GreyMap map)
{
    if (map.isEmpty())
        return map;

    const int tilesAcross = (map.width + tileSize - 1) / tileSize;
    const int tilesDown = (map.height + tileSize - 1) / tileSize;
    const auto white = dilateLevels (tileWhiteLevels (map, tilesAcross, tilesDown), tilesAcross, tilesDown);

    // The weights across are the same on every row; the columns sharing their two tiles make
    // spans, inside which every loop below runs without looking anything up per pixel.
    std::vector<float> weight ((size_t) map.width), rest ((size_t) map.width);
    std::vector<ColumnSpan> spans;
    for (int x = 0; x < map.width; ++x)
    {
        const auto u = tileBlend (x, tilesAcross);
        weight[(size_t) x] = u.fraction;
        rest[(size_t) x] = 1.0f - u.fraction;
        if (spans.empty() || spans.back().first != u.first || spans.back().second != u.second)
            spans.push_back ({ u.first, u.second, x, x });
        spans.back().end = x + 1;
    }

    std::vector<float> rowLevels ((size_t) tilesAcross), levels ((size_t) map.width);
    const int width = map.width; // a local: the byte stores below could alias the member
    for (int y = 0; y < map.height; ++y)
    {
        // Bilinear between tile centres, taken as down-then-across: the same weights.
        const auto v = tileBlend (y, tilesDown);
        const int* upper = white.data() + (size_t) v.first * (size_t) tilesAcross;
        const int* lower = white.data() + (size_t) v.second * (size_t) tilesAcross;
        for (int tx = 0; tx < tilesAcross; ++tx)
            rowLevels[(size_t) tx] = (1.0f - v.fraction) * (float) upper[tx] + v.fraction * (float) lower[tx];

        float* level = levels.data();
        for (const auto& span : spans)
        {
            const float left = rowLevels[(size_t) span.first], right = rowLevels[(size_t) span.second];
            for (int x = span.begin; x < span.end; ++x)
            {
                const float l = rest[(size_t) x] * left + weight[(size_t) x] * right;
                level[x] = l < 1.0f ? 1.0f : l;
            }
        }

        // Levels are at least 1, so every value lies between about −162 and 118,000: rounded
        // halves up first and clamped as a whole number afterwards, it comes out as clamping
        // first would give, in a loop the compiler turns into vector instructions.
        auto* pixels = map.row (y);
        for (int x = 0; x < width; ++x)
        {
            const float value = (((float) pixels[x] / level[x]) - 0.35f) / 0.55f * 255.0f;
            const int whole = (int) value;
            const int rounded = whole + (value - (float) whole >= 0.5f);
            pixels[x] = (std::uint8_t) std::clamp (rounded, 0, 255);
        }
    }
    return map;
}

juce::Image normalisePageGrey (const juce::Image& image)
{
    return normaliseGreyMap (GreyMap::fromImage (image)).toImage();
}

float estimateSkew (const GreyMap& map)
{
    // The ink is gathered once, row by row, as columns measured from the centre; each angle then
    // only shears these points into rows.
    const int h = std::max (map.height, 0);
    std::vector<std::int32_t> rowStart ((size_t) h + 1);
    for (int y = 0; y < h; ++y)
    {
        const auto* row = map.row (y);
        std::int32_t dark = 0;
        for (int x = 0; x < map.width; ++x)
            dark += isDark (row[x]);
        rowStart[(size_t) y + 1] = rowStart[(size_t) y] + dark;
    }
    std::vector<float> ink ((size_t) rowStart[(size_t) h]);
    const float halfWidth = (float) map.width * 0.5f;
    for (int y = 0, i = 0; y < h; ++y)
    {
        const auto* row = map.row (y);
        for (int x = 0; x < map.width; ++x)
            if (isDark (row[x]))
                ink[(size_t) i++] = (float) x - halfWidth;
    }

    std::vector<std::uint32_t> counts ((size_t) h);
    std::vector<std::int32_t> rows ((size_t) std::max (map.width, 0));
    double bestScore = -1.0;
    float bestAngle = 0.0f;
    for (int i = -30; i <= 30; ++i)
    {
        const float angle = (float) i * 0.1f;
        const float slope = std::tan (angle * degreesToRadians);
        std::fill (counts.begin(), counts.end(), 0u);
        for (int y = 0; y < h; ++y)
        {
            const float* dx = ink.data() + rowStart[(size_t) y];
            const int n = rowStart[(size_t) y + 1] - rowStart[(size_t) y];
            const float fy = (float) y;
            // The target rows first, in a loop the compiler turns into vector instructions...
            for (int k = 0; k < n; ++k)
                rows[(size_t) k] = roundHalfAway (fy - dx[k] * slope);
            // ...then counted by runs: along a row of ink they only ever move one way.
            for (int k = 0; k < n;)
            {
                const std::int32_t r = rows[(size_t) k];
                int end = k + 1;
                while (end < n && rows[(size_t) end] == r)
                    ++end;
                if (r >= 0 && r < h)
                    counts[(size_t) r] += (std::uint32_t) (end - k);
                k = end;
            }
        }
        double score = 0.0;
        for (auto c : counts)
            score += (double) c * (double) c;
        if (score > bestScore)
        {
            bestScore = score;
            bestAngle = angle;
        }
    }
    return bestAngle;
}

namespace
{
/** How many steps of `step` from the 16.16 fixed-point `position`, counting the position
    itself, keep its whole part. */
std::int64_t stepsInCell (std::int64_t position, std::int64_t step) noexcept
{
    const std::int64_t fraction = position & 0xffff;
    if (step > 0)
        return (0xffff - fraction) / step + 1;
    if (step < 0)
        return fraction / -step + 1;
    return std::numeric_limits<std::int64_t>::max();
}

/** Bilinear blend of four pixels with 8-bit weights fx and fy (0 to 255):
        ((p00 (256 − fx) + p10 fx) (256 − fy) + (p01 (256 − fx) + p11 fx) fy + 32768) >> 16,
    computed in 16 bits, which vector units multiply twice as many at a time as 32. Each row's
    blend (`upper`, `lower`) is at most 255 × 256 and fits; the blend across them is split into
    high and low bytes, 256 H + L, and (256 H + L + 32768) >> 16 = (H + (L >> 8) + 128) >> 8, whose
    sum stays below 65,536 since the result is at most 255. */
inline std::uint8_t blend (std::uint16_t p00, std::uint16_t p10, std::uint16_t p01, std::uint16_t p11,
                           std::uint16_t fx, std::uint16_t fy) noexcept
{
    const auto upper = (std::uint16_t) (p00 * (256 - fx) + p10 * fx);
    const auto lower = (std::uint16_t) (p01 * (256 - fx) + p11 * fx);
    const auto high = (std::uint16_t) ((upper >> 8) * (256 - fy) + (lower >> 8) * fy);
    const auto low = (std::uint16_t) ((upper & 255) * (256 - fy) + (lower & 255) * fy);
    return (std::uint8_t) ((std::uint16_t) (high + (low >> 8) + 128) >> 8);
}

/** `n` target pixels read from two whole source rows: pixel k blends top[k], top[k + 1],
    bottom[k] and bottom[k + 1] with the 8.8 fractions fx0 + k fxStep and fy0 + k fyStep, which the
    caller keeps within one pixel (so they are exact modulo 65,536). */
void blendSegment (const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                   std::uint8_t* __restrict out, int n, std::uint16_t fx0, std::uint16_t fxStep,
                   std::uint16_t fy0, std::uint16_t fyStep) noexcept
{
    // Four white pixels blend to white whatever the weights, and most of a page is paper.
    std::uint8_t allWhite = top[n] & bottom[n];
    for (int k = 0; k < n; ++k)
        allWhite &= top[k] & bottom[k];
    if (allWhite == 255)
    {
        std::fill (out, out + n, (std::uint8_t) 255);
        return;
    }

    for (int k = 0; k < n; ++k)
    {
        const auto fx = (std::uint16_t) ((std::uint16_t) (fx0 + k * fxStep) >> 8);
        const auto fy = (std::uint16_t) ((std::uint16_t) (fy0 + k * fyStep) >> 8);
        out[k] = blend (top[k], top[k + 1], bottom[k], bottom[k + 1], fx, fy);
    }
}

/** The turn of a non-empty raster by at least 0.01 degree, written row after row from `target`,
    `lineStride` bytes apart. */
void rotateRows (const GreyMap& map, float degrees, std::uint8_t* target, std::ptrdiff_t lineStride)
{
    const int w = map.width, h = map.height;
    // Each target pixel centre is taken back through the inverse turn about the centre and
    // sampled bilinearly, in 16.16 fixed point with 8-bit weights; outside the page is white.
    const float radians = degrees * degreesToRadians;
    const double cosA = std::cos ((double) radians), sinA = std::sin ((double) radians);
    const double cx = (double) ((float) map.width / 2.0f), cy = (double) ((float) map.height / 2.0f);
    constexpr double one = 65536.0;
    const auto stepX = (std::int64_t) std::llround (cosA * one);
    const auto stepY = (std::int64_t) std::llround (-sinA * one);
    // Along a target row the source column runs at nearly one pixel per pixel and the source row
    // barely moves, so a row falls into segments over which both the source row and the source
    // column less the target column stay put. Inside the page such a segment reads two source
    // rows straight along, which the compiler turns into vector instructions.
    const std::int64_t stepDrift = stepX - 65536;

    auto sample = [&] (std::int64_t xi, std::int64_t yi) -> std::uint32_t
    { return (xi < 0 || yi < 0 || xi >= w || yi >= h) ? 255u : map.at ((int) xi, (int) yi); };

    for (int y = 0; y < h; ++y)
    {
        const double dx = 0.5 - cx, dy = (double) y + 0.5 - cy;
        // Source position of the pixel's centre, less half a pixel: the index space of samples.
        auto sx = (std::int64_t) std::llround ((cosA * dx + sinA * dy + cx - 0.5) * one);
        auto sy = (std::int64_t) std::llround ((-sinA * dx + cosA * dy + cy - 0.5) * one);
        auto drift = sx; // sx less 65536 × the target column
        auto* out = target + y * lineStride;
        for (int x = 0; x < w;)
        {
            const auto n = (int) std::min (
                { stepsInCell (drift, stepDrift), stepsInCell (sy, stepY), (std::int64_t) (w - x) });
            const std::int64_t xi = (std::int64_t) x + (drift >> 16), yi = sy >> 16;
            // Fractions inside the segment stay within 0 and 0xffff: 16 bits suffice.
            const auto fx0 = (std::uint16_t) (drift & 0xffff), fy0 = (std::uint16_t) (sy & 0xffff);
            const auto fxStep = (std::uint16_t) stepDrift, fyStep = (std::uint16_t) stepY;
            if (xi >= 0 && yi >= 0 && xi + n < w && yi < h - 1)
            {
                const auto* top = map.row ((int) yi) + xi;
                blendSegment (top, top + w, out + x, n, fx0, fxStep, fy0, fyStep);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                {
                    const auto fx = (std::uint16_t) ((std::uint16_t) (fx0 + k * fxStep) >> 8);
                    const auto fy = (std::uint16_t) ((std::uint16_t) (fy0 + k * fyStep) >> 8);
                    const std::int64_t sxk = xi + k;
                    out[x + k] =
                        blend ((std::uint16_t) sample (sxk, yi), (std::uint16_t) sample (sxk + 1, yi),
                               (std::uint16_t) sample (sxk, yi + 1), (std::uint16_t) sample (sxk + 1, yi + 1),
                               fx, fy);
                }
            }
            x += n;
            drift += (std::int64_t) n * stepDrift;
            sy += (std::int64_t) n * stepY;
        }
    }
}

} // namespace

void rotateGreyMap (const GreyMap& map, float degrees, GreyMap& into)
{
    jassert (&map != &into);
    into.setSize (map.width, map.height);
    if (std::abs (degrees) < 0.01f || map.isEmpty())
        std::copy (map.pixels.begin(), map.pixels.end(), into.pixels.begin());
    else
        rotateRows (map, degrees, into.pixels.data(), into.width);
}

GreyMap rotateGreyMap (const GreyMap& map, float degrees)
{
    if (std::abs (degrees) < 0.01f || map.isEmpty())
        return map;
    GreyMap result;
    rotateGreyMap (map, degrees, result);
    return result;
}

juce::Image rotateToImage (const GreyMap& map, float degrees)
{
    if (std::abs (degrees) < 0.01f || map.isEmpty())
        return map.toImage();
    juce::Image image (juce::Image::SingleChannel, map.width, map.height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    if (data.pixelStride != 1)
        return rotateGreyMap (map, degrees).toImage();
    rotateRows (map, degrees, data.getLinePointer (0), data.lineStride);
    return image;
}

juce::Image rotateImage (const juce::Image& image, float degrees)
{
    if (std::abs (degrees) < 0.01f || !image.isValid())
        return image;
    return rotateToImage (GreyMap::fromImage (image), degrees);
}

void darkestOfBlocks (const GreyMap& map, int factor, GreyMap& into)
{
    jassert (&map != &into);
    if (map.isEmpty())
    {
        into.setSize (0, 0);
        return;
    }
    factor = std::max (factor, 1);
    into.setSize (std::max (1, map.width / factor), std::max (1, map.height / factor));
    // The darkest of each block's rows first, column by column along whole rows; then the
    // darkest of each block's columns. Sizes are locals: byte stores could alias the members.
    const int width = map.width, height = map.height, blocksAcross = into.width;
    std::vector<std::uint8_t> darkest ((size_t) width);
    for (int Y = 0; Y < into.height; ++Y)
    {
        std::fill (darkest.begin(), darkest.end(), (std::uint8_t) 255);
        for (int y = Y * factor; y < std::min ((Y + 1) * factor, height); ++y)
        {
            const auto* in = map.row (y);
            for (int x = 0; x < width; ++x)
                darkest[(size_t) x] = std::min (darkest[(size_t) x], in[x]);
        }
        auto* out = into.row (Y);
        for (int X = 0; X < blocksAcross; ++X)
        {
            const int first = X * factor, last = std::min (first + factor, width);
            std::uint8_t value = 255;
            for (int x = first; x < last; ++x)
                value = std::min (value, darkest[(size_t) x]);
            out[X] = value;
        }
    }
}

GreyMap darkestOfBlocks (const GreyMap& map, int factor)
{
    GreyMap result;
    darkestOfBlocks (map, factor, result);
    return result;
}

juce::Image scaleToHeight (const juce::Image& image, int height)
{
    if (!image.isValid() || image.getHeight() <= height)
        return image;
    const int target = std::max (height, 1);
    return reduceGreyImage (image,
                            scaledPageSize (image.getWidth(), image.getHeight(), image.getHeight(), target));
}
} // namespace mv
