#include "SystemTensor.h"

#include "recognition/analysis/GreyMap.h"
#include "recognition/pages/GreyPageBuilder.h"

#include <algorithm>
#include <cstdint>

namespace mv
{
namespace
{
/** Which source pixels of one axis cover each target cell, and by how much.

    Target cell t spans [t·n, (t+1)·n) and source pixel s spans [s·N, (s+1)·N) in units of
    1/(n·N) of the axis (n source pixels, N target cells), so every overlap is an exact integer
    and each cell's weights add up to n. Works for reductions and enlargements alike. */
struct AxisCoverage
{
    std::vector<std::int32_t> first;   // first source pixel of each cell
    std::vector<std::int32_t> offsets; // each cell's weights start here in `weights`
    std::vector<std::uint64_t> weights;

    AxisCoverage (int n, int N)
    {
        first.resize ((size_t) N);
        offsets.resize ((size_t) N + 1);
        const auto sn = (std::uint64_t) n, tn = (std::uint64_t) N;
        for (int t = 0; t < N; ++t)
        {
            const std::uint64_t begin = (std::uint64_t) t * sn, end = begin + sn;
            const auto s0 = (std::int32_t) (begin / tn);
            first[(size_t) t] = s0;
            offsets[(size_t) t] = (std::int32_t) weights.size();
            for (std::uint64_t s = (std::uint64_t) s0; s < sn && s * tn < end; ++s)
                weights.push_back (std::min (end, (s + 1) * tn) - std::max (begin, s * tn));
        }
        offsets[(size_t) N] = (std::int32_t) weights.size();
    }

    size_t count (int t) const noexcept { return (size_t) (offsets[(size_t) t + 1] - offsets[(size_t) t]); }
    const std::uint64_t* weightsOf (int t) const noexcept { return weights.data() + offsets[(size_t) t]; }
};
} // namespace

std::vector<float> systemImageToTensor (const juce::Image& image, int& width)
{
    const int w = image.isValid() ? image.getWidth() : 0;
    const int h = image.isValid() ? image.getHeight() : 0;
    width =
        std::clamp (scaledPageSize (w, h, std::max (h, 1), systemTensorHeight).x, 1, systemTensorMaxWidth);
    const int W = width, H = systemTensorHeight;

    std::vector<float> values ((size_t) W * (size_t) H, 1.0f);
    if (w <= 0 || h <= 0)
        return values;

    const auto grey = GreyMap::fromImage (image);
    if (grey.isEmpty())
        return values;

    const AxisCoverage across (w, W), down (h, H);
    // Each value gathers w × h units of weight in all, times 255 for the byte scale.
    const double scale = 1.0 / ((double) w * (double) h * 255.0);
    std::vector<std::uint64_t> columnSums ((size_t) w);
    for (int Y = 0; Y < H; ++Y)
    {
        std::fill (columnSums.begin(), columnSums.end(), 0);
        const auto* rowWeights = down.weightsOf (Y);
        for (size_t i = 0; i < down.count (Y); ++i)
        {
            const auto* row = grey.row (down.first[(size_t) Y] + (int) i);
            const auto weight = rowWeights[i];
            for (int x = 0; x < w; ++x)
                columnSums[(size_t) x] += weight * row[x];
        }
        auto* out = values.data() + (size_t) Y * (size_t) W;
        for (int X = 0; X < W; ++X)
        {
            const auto* columnWeights = across.weightsOf (X);
            const auto* sums = columnSums.data() + across.first[(size_t) X];
            std::uint64_t total = 0;
            for (size_t i = 0; i < across.count (X); ++i)
                total += columnWeights[i] * sums[i];
            out[X] = (float) ((double) total * scale);
        }
    }
    return values;
}
} // namespace mv
