#include "Detector.h"

#include <algorithm>
#include <cmath>

namespace mv::mic
{
namespace
{
// The loudest of bin b and its neighbours in the earlier frame then: what a bin's rise is read
// against.
float fluxReference (const float* then, int b, int bins)
{
    float reference = then[b];

    if (b > 0)
        reference = std::max (reference, then[b - 1]);

    if (b + 1 < bins)
        reference = std::max (reference, then[b + 1]);

    return reference;
}
} // namespace

double NoteDetector::risingSum (const float* now, const float* then, int bins)
{
    double rise = 0.0;

    for (int b = 0; b < bins; ++b)
        rise += std::max (0.0f, now[b] - fluxReference (then, b, bins));

    return rise;
}

// Only in a room loud against the playing: over digital silence or dither the room floor a
// pedalled piece's sustain leaves stood over the knee too, some 37 dB under the loudest sound,
// where a lower bar took that sustain's swell for a key.
bool NoteDetector::noisyRoom (float kneeFloor, float roomUnderLoudestDb) const
{
    if (roomUnderLoudestDb > noisyRoomRangeDb)
        return false;

    int overKnee = 0;

    for (int b = 0; b < fluxBins; ++b)
        if (roomFloor.magnitude (b) > kneeFloor)
            ++overKnee;

    return (float) overKnee >= noisyRoomShare * (float) fluxBins;
}

// The flux is a mean over every bin under 8 kHz. Dry, a key's partials, their skirts and its
// quiet upper partials all rise from a low knee; over a noisy room only the bins its partials
// lift out of the noise rise at all, and a key with few strong partials there (a grand's upper
// middle keys) rises out of a loud room in a few dozen bins: its flux, still well clear of the
// room's flicker in those bins, stays under the fixed rise. Where many bins rose far at once, a
// key's partials stand out of the noise, not its flicker, which lifts a few bins by a neper at a
// time (four at the median of the hops nearest the threshold with no key struck, eight at nine
// in ten of them).
float NoteDetector::onsetRise (const float* now, const float* then, bool noisy) const
{
    if (!noisy)
        return onsetFluxRise;

    int rising = 0;

    for (int b = 0; b < fluxBins; ++b)
    {
        // Against the loudest of the bin and its neighbours before, as the flux reads it.
        if (now[b] - fluxReference (then, b, fluxBins) >= narrowRiseNepers)
            ++rising;
    }

    return rising >= narrowRiseBins ? narrowRiseScale * onsetFluxRise : onsetFluxRise;
}

// Over a loud room a key whose partials stand little out of the noise may rise over two hops,
// the first under the bar. That first hop's flux then sits in the very history the bar is read
// from and lifts its spread, and the second hop no longer clears it either: E3 struck alone in
// Für Elise over FluidR3's loud room read 0.089 against a bar of 0.112, then 0.116 against 0.125,
// its first hop having lifted the spread from 0.025 to 0.035. Where the hop before rose well out
// of the room's flicker (firstRiseSpreads of the spread over the median), the bar is read from
// the hops before it instead: what the room alone gave. Asked of any rise over the median, it
// also moved onsets where none was missing, and FluidR3's noisy room reported a note no key was
// struck for.
void NoteDetector::recentFlux (bool noisy, float& median, float& spread)
{
    const auto read = [this, &median, &spread] (auto first)
    {
        std::copy (first, first + fluxHistoryLength, sortedFlux.begin());
        std::nth_element (sortedFlux.begin(), sortedFlux.begin() + fluxHistoryLength / 2, sortedFlux.end());
        median = sortedFlux[fluxHistoryLength / 2];

        for (auto& value : sortedFlux)
            value = std::abs (value - median);

        std::nth_element (sortedFlux.begin(), sortedFlux.begin() + fluxHistoryLength / 2, sortedFlux.end());
        spread = sortedFlux[fluxHistoryLength / 2];
    };

    read (fluxHistory.begin() + 1);

    if (noisy && fluxHistory.back() > median + firstRiseSpreads * spread)
        read (fluxHistory.begin());
}
} // namespace mv::mic
