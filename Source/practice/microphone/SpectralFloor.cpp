#include "SpectralFloor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mv::mic
{
namespace
{
constexpr float unset = std::numeric_limits<float>::max();
}

SpectralFloor::SpectralFloor (int binCount, int hopsPerSpan, int spanCount, float smoothingFactor)
    : bins (binCount)
    , spanHops (std::max (1, hopsPerSpan))
    , spans (std::max (1, spanCount))
    , smoothing (smoothingFactor)
    , smoothed ((size_t) binCount, 0.0f)
    , spanMinima ((size_t) (spans * binCount), unset)
    , floors ((size_t) binCount, 0.0f)
    , sorted ((size_t) binCount, 0.0f)
{
}

void SpectralFloor::update (const float* magnitudes)
{
    float* filling = spanMinima.data() + (size_t) newestSpan * (size_t) bins;

    for (int b = 0; b < bins; ++b)
    {
        const float power = magnitudes[b] * magnitudes[b];
        auto& s = smoothed[(size_t) b];
        s = first ? power : smoothing * s + (1.0f - smoothing) * power;
        filling[b] = std::min (filling[b], s);
    }

    first = false;

    if (++hopsInSpan < spanHops)
    {
        // Within a span the floor only follows the room down.
        for (int b = 0; b < bins; ++b)
            floors[(size_t) b] = std::min (floors[(size_t) b], std::sqrt (smoothed[(size_t) b]));

        return;
    }

    // A span is complete: the oldest leaves the window and the floor is the quietest of the
    // spans kept, so a room that got louder is followed one window later.
    hopsInSpan = 0;
    newestSpan = (newestSpan + 1) % spans;
    std::fill_n (spanMinima.data() + (size_t) newestSpan * (size_t) bins, bins, unset);

    for (int b = 0; b < bins; ++b)
    {
        float lowest = unset;

        for (int k = 0; k < spans; ++k)
            lowest = std::min (lowest, spanMinima[(size_t) k * (size_t) bins + (size_t) b]);

        floors[(size_t) b] = std::sqrt (lowest);
        sorted[(size_t) b] = lowest;
    }

    const auto middle = sorted.begin() + bins / 2;
    std::nth_element (sorted.begin(), middle, sorted.end());
    median = *middle;
}
} // namespace mv::mic
