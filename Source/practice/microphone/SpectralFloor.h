#pragma once

/** The steady part of a sound, bin by bin: what a fan, the street or the hiss of a
    microphone leaves in each bin of a magnitude spectrum, the quietest the bin has been lately.

    Each bin's power is smoothed over a few hops and its minimum kept over a window of a few
    seconds (minimum statistics): a played note rises above that minimum and decays again, while
    steady noise never falls below it. The window is kept as a ring of shorter spans, so the
    floor climbs to a room that got louder within one window and follows a room that got
    quieter at once.

    Everything is allocated at construction; update() allocates nothing. Not thread-safe.
*/

#include <cstddef>
#include <vector>

namespace mv::mic
{
class SpectralFloor
{
public:
    /** For bins magnitudes a hop, the minimum kept over spans spans of spanHops hops each;
        smoothing is the part of a bin's smoothed power kept from one hop to the next. */
    SpectralFloor (int bins, int spanHops, int spans, float smoothing);

    /** Takes a hop's magnitudes (bins values). */
    void update (const float* magnitudes);

    /** The floor of a bin as a magnitude; 0 until the first span has passed. */
    float magnitude (int bin) const { return floors[(std::size_t) bin]; }

    /** The power of the median bin's floor, as of the last complete span (0 before): what the
        room's broadband sound gives a bin, which a few sustained partials do not lift. */
    float medianPower() const { return median; }

private:
    int bins;
    int spanHops;
    int spans;
    float smoothing;
    int hopsInSpan = 0;
    int newestSpan = 0;
    bool first = true;
    std::vector<float> smoothed;   // power, by bin
    std::vector<float> spanMinima; // power, spans x bins, the span filling now at newestSpan
    std::vector<float> floors;     // magnitude, by bin
    std::vector<float> sorted;     // power, by bin, for the median
    float median = 0.0f;
};
} // namespace mv::mic
