/*
 * Prepares a grey page for reading: evens out its lighting, measures a slight tilt, turns it and
 * shrinks it. normaliseGreyMap() derives a white level from 32-pixel tiles, spreads it to the
 * neighbouring tiles, and divides each pixel by the level interpolated at its place.
 * estimateSkew() only measures: its angle has to be negated before it goes to rotateGreyMap(),
 * because the two count in opposite senses. The juce::Image variants convert to GreyMap, call the
 * map function and convert back. No state is kept between calls, so the caller decides which steps
 * run and in what order.
 */
#include "PageNormalisation.h"
#include "GreyPageBuilder.h"

#include <algorithm>
#include <cmath>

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
    // One 256-bin histogram per tile across, reused for every row of tiles, so the memory does not
    // grow with the page height.
    std::vector<std::uint32_t> histograms ((size_t) tilesAcross * 256);
    for (int ty = 0; ty < tilesDown; ++ty)
    {
        std::fill (histograms.begin(), histograms.end(), 0u);
        const int y0 = ty * tileSize, y1 = std::min (map.height, y0 + tileSize);
        for (int y = y0; y < y1; ++y)
        {
            const auto* row = map.row (y);
            for (int x = 0; x < map.width; ++x)
                ++histograms[(size_t) (x / tileSize) * 256 + row[x]];
        }
        for (int tx = 0; tx < tilesAcross; ++tx)
        {
            const int x0 = tx * tileSize, x1 = std::min (map.width, x0 + tileSize);
            // A full tile needs 1024 / 10 = 102 pixels; a 3-pixel-wide tile at the right edge has
            // 96 and needs 9. Below ten pixels the division gives 0 and the search stops at 255 at
            // once.
            const std::uint32_t needed = (std::uint32_t) ((x1 - x0) * (y1 - y0) / 10);
            const auto* histogram = histograms.data() + (size_t) tx * 256;
            std::uint32_t total = 0;
            int level = 255;
            // Bin 0 is never added: a tile that is nearly all black runs out of the loop at level
            // 0, which the max below lifts to 1 so that it can serve as a divisor.
            for (; level > 0; --level)
            {
                total += histogram[level];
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
            // Taking the largest neighbour lets a tile filled with ink borrow the paper level of
            // the tiles around it; its own low level would make the ink come out as white.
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

// Measures in units of tiles from the centre of the first one. Pixel 40 gives 40.5 / 32 - 0.5 =
// 0.766: tiles 0 and 1, with weight 0.766 on tile 1. Pixels before the first centre or past the
// last are clamped to that tile alone. tiles must be at least 1, or the clamp bounds cross.
TileBlend tileBlend (int pixel, int tiles) noexcept
{
    const float u = std::clamp (((float) pixel + 0.5f) / (float) tileSize - 0.5f, 0.0f, (float) (tiles - 1));
    TileBlend blend;
    blend.first = (int) std::floor (u);
    blend.second = std::min (blend.first + 1, tiles - 1);
    blend.fraction = u - (float) blend.first;
    return blend;
}
} // namespace

GreyMap normaliseGreyMap (GreyMap map)
{
    if (map.isEmpty())
        return map;

    // Rounded up so that a partial tile at the edge counts: a width of 100 gives 4 tiles, the last
    // one 4 pixels wide.
    const int tilesAcross = (map.width + tileSize - 1) / tileSize;
    const int tilesDown = (map.height + tileSize - 1) / tileSize;
    const auto white = dilateLevels (tileWhiteLevels (map, tilesAcross, tilesDown), tilesAcross, tilesDown);

    // The horizontal blend is the same for every row, so it is worked out once per column.
    std::vector<TileBlend> columns ((size_t) map.width);
    for (int x = 0; x < map.width; ++x)
        columns[(size_t) x] = tileBlend (x, tilesAcross);

    std::vector<float> rowLevels ((size_t) tilesAcross), levels ((size_t) map.width);
    for (int y = 0; y < map.height; ++y)
    {
        // Bilinear between tile centres, taken as down-then-across: the same weights.
        const auto v = tileBlend (y, tilesDown);
        const int* upper = white.data() + (size_t) v.first * (size_t) tilesAcross;
        const int* lower = white.data() + (size_t) v.second * (size_t) tilesAcross;
        for (int tx = 0; tx < tilesAcross; ++tx)
            rowLevels[(size_t) tx] = (1.0f - v.fraction) * (float) upper[tx] + v.fraction * (float) lower[tx];

        // The white level of every pixel of the row first, so that the mapping below runs as
        // one plain loop the compiler can vectorise.
        for (int x = 0; x < map.width; ++x)
        {
            const auto& u = columns[(size_t) x];
            levels[(size_t) x] = std::max ((1.0f - u.fraction) * rowLevels[(size_t) u.first]
                                               + u.fraction * rowLevels[(size_t) u.second],
                                           1.0f);
        }
        auto* pixels = map.row (y);
        const float* level = levels.data();
        for (int x = 0; x < map.width; ++x)
        {
            // Stretches the ratio of pixel to local white: 0.35 and below becomes black, 0.90 and
            // above becomes white. A pixel of 150 under a white level of 200 has ratio 0.75, hence
            // 0.40 / 0.55 * 255 = 185.
            const float value = (((float) pixels[x] / level[x]) - 0.35f) / 0.55f * 255.0f;
            const float clamped = std::clamp (value, 0.0f, 255.0f);
            const int whole = (int) clamped; // clamped is not negative: halves round up
            pixels[x] = (std::uint8_t) (whole + (clamped - (float) whole >= 0.5f));
        }
    }
    return map;
}

juce::Image normalisePageGrey (const juce::Image& image)
{
    return normaliseGreyMap (GreyMap::fromImage (image)).toImage();
}

// Tries 61 angles from -3 to 3 degrees and keeps the one that packs the dark pixels into the
// fewest, fullest rows, as level staff lines do. A positive result means that lines sink towards
// the right, y growing downwards.
float estimateSkew (const GreyMap& map)
{
    // The ink is gathered once; each angle then only shears these points into rows.
    std::vector<std::pair<float, float>> ink;
    // Measuring x from the middle keeps the shear small on both sides: at 3 degrees a point 500
    // pixels from the middle moves 26 rows.
    const float halfWidth = (float) map.width * 0.5f;
    for (int y = 0; y < map.height; ++y)
    {
        const auto* row = map.row (y);
        for (int x = 0; x < map.width; ++x)
            if (isDark (row[x]))
                ink.emplace_back ((float) x - halfWidth, (float) y);
    }

    std::vector<std::uint32_t> counts ((size_t) std::max (map.height, 0));
    double bestScore = -1.0;
    float bestAngle = 0.0f;
    for (int i = -30; i <= 30; ++i)
    {
        const float angle = (float) i * 0.1f;
        const float slope = std::tan (angle * degreesToRadians);
        std::fill (counts.begin(), counts.end(), 0u);
        for (const auto& [dx, y] : ink)
        {
            // Points on a line of this slope all land in one row. Those sheared off the page are
            // left out of the count.
            const int r = roundHalfAway (y - dx * slope);
            if (r >= 0 && r < map.height)
                ++counts[(size_t) r];
        }
        double score = 0.0;
        // Squares reward concentration: ten pixels in one row score 100, split five and five only
        // 50. The product is taken in double because a 32-bit square overflows from 65536 pixels
        // on.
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

GreyMap rotateGreyMap (const GreyMap& map, float degrees)
{
    if (std::abs (degrees) < 0.01f || map.isEmpty())
        return map;

    // Each target pixel centre is taken back through the inverse turn about the centre and
    // sampled bilinearly, in 16.16 fixed point with 8-bit weights; outside the page is white.
    const float radians = degrees * degreesToRadians;
    const double cosA = std::cos ((double) radians), sinA = std::sin ((double) radians);
    const double cx = (double) ((float) map.width / 2.0f), cy = (double) ((float) map.height / 2.0f);
    constexpr double one = 65536.0;
    // One pixel to the right in the target moves the source by (cos, -sin), so a row needs only
    // additions. Rounding costs at most half a 65536th per step, about 0.03 pixel after 4000.
    const auto stepX = (std::int64_t) std::llround (cosA * one);
    const auto stepY = (std::int64_t) std::llround (-sinA * one);
    const int w = map.width, h = map.height;

    auto sample = [&] (int xi, int yi) -> std::uint32_t
    { return (xi < 0 || yi < 0 || xi >= w || yi >= h) ? 255u : map.at (xi, yi); };

    GreyMap result (w, h);
    for (int y = 0; y < h; ++y)
    {
        // Each row starts again from its exact position, so rounding drift does not pass from one
        // row to the next.
        const double dx = 0.5 - cx, dy = (double) y + 0.5 - cy;
        // Source position of the pixel's centre, less half a pixel: the index space of samples.
        auto sx = (std::int64_t) std::llround ((cosA * dx + sinA * dy + cx - 0.5) * one);
        auto sy = (std::int64_t) std::llround ((-sinA * dx + cosA * dy + cy - 0.5) * one);
        auto* out = result.row (y);
        for (int x = 0; x < w; ++x, sx += stepX, sy += stepY)
        {
            // The right shift rounds down for negative positions too: -0.25 is stored as -16384
            // and gives index -1 with fraction 192 / 256, so blending across the left and top
            // edges stays continuous.
            const int xi = (int) (sx >> 16), yi = (int) (sy >> 16);
            const std::uint32_t fx = (std::uint32_t) ((sx >> 8) & 255),
                                fy = (std::uint32_t) ((sy >> 8) & 255);
            std::uint32_t p00, p10, p01, p11;
            // With all four neighbours inside, they are read directly; top + w is the next row
            // only because rows follow each other without padding.
            if (xi >= 0 && yi >= 0 && xi < w - 1 && yi < h - 1)
            {
                const auto* top = map.row (yi) + xi;
                const auto* bottom = top + w;
                p00 = top[0];
                p10 = top[1];
                p01 = bottom[0];
                p11 = bottom[1];
            }
            else
            {
                p00 = sample (xi, yi);
                p10 = sample (xi + 1, yi);
                p01 = sample (xi, yi + 1);
                p11 = sample (xi + 1, yi + 1);
            }
            const std::uint32_t upper = p00 * (256 - fx) + p10 * fx;
            const std::uint32_t lower = p01 * (256 - fx) + p11 * fx;
            // Both pairs of weights add up to 256, so the sum is scaled by 65536 and 32768 rounds
            // it. The largest value, 255 * 65536 + 32768, fits in 32 bits.
            out[x] = (std::uint8_t) ((upper * (256 - fy) + lower * fy + 32768) >> 16);
        }
    }
    return result;
}

juce::Image rotateImage (const juce::Image& image, float degrees)
{
    // Repeats the threshold of rotateGreyMap() so that an image that needs no turn comes back as
    // it is, without being converted to grey.
    if (std::abs (degrees) < 0.01f || !image.isValid())
        return image;
    return rotateGreyMap (GreyMap::fromImage (image), degrees).toImage();
}

// Keeps the minimum of each block, so a dark line one pixel wide survives the reduction where an
// average would fade it. Pixels beyond the last whole block are dropped: width 10 with factor 4
// gives 2 columns and ignores the last 2. The result has to start out white, since each output
// pixel takes part in its own minimum.
GreyMap darkestOfBlocks (const GreyMap& map, int factor)
{
    if (map.isEmpty())
        return map;
    factor = std::max (factor, 1);
    GreyMap result (std::max (1, map.width / factor), std::max (1, map.height / factor));
    for (int Y = 0; Y < result.height; ++Y)
    {
        auto* out = result.row (Y);
        for (int y = Y * factor; y < std::min ((Y + 1) * factor, map.height); ++y)
        {
            const auto* in = map.row (y);
            for (int X = 0; X < result.width; ++X)
            {
                const int first = X * factor, last = std::min (first + factor, map.width);
                for (int x = first; x < last; ++x)
                    out[X] = std::min (out[X], in[x]);
            }
        }
    }
    return result;
}

juce::Image scaleToHeight (const juce::Image& image, int height)
{
    // Only ever shrinks: an image already low enough is returned unchanged.
    if (!image.isValid() || image.getHeight() <= height)
        return image;
    const int target = std::max (height, 1);
    return reduceGreyImage (image,
                            scaledPageSize (image.getWidth(), image.getHeight(), image.getHeight(), target));
}
} // namespace mv
