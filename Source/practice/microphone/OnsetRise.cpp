#include "Detector.h"

#include <algorithm>
#include <cmath>

namespace mv::mic
{
// The flux is a mean over every bin under 8 kHz. Dry, a key's partials, their skirts and its
// quiet upper partials all rise from a low knee; over a noisy room only the bins its partials
// lift out of the noise rise at all, and a key with few strong partials there (a grand's upper
// middle keys) rises out of a loud room in a few dozen bins: its flux, still well clear of the
// room's flicker in those bins, stays under the fixed rise. Where many bins rose far at once, a
// key's partials stand out of the noise, not its flicker, which lifts a few bins by a neper at a
// time (four at the median of the hops nearest the threshold with no key struck, eight at nine
// in ten of them). Only in a room loud against the playing: over digital silence or dither the
// room floor a pedalled piece's sustain leaves stood over the knee too, some 37 dB under the
// loudest sound where the lower rise took that sustain's swell for a key.
float NoteDetector::onsetRise (const float* now, const float* then, float kneeFloor,
                               float roomUnderLoudestDb) const
{
    if (roomUnderLoudestDb > noisyRoomRangeDb)
        return onsetFluxRise;

    int overKnee = 0;
    int rising = 0;

    for (int b = 0; b < fluxBins; ++b)
    {
        if (roomFloor.magnitude (b) > kneeFloor)
            ++overKnee;

        // Against the loudest of the bin and its neighbours before, as the flux reads it.
        float reference = then[b];

        if (b > 0)
            reference = std::max (reference, then[b - 1]);

        if (b + 1 < fluxBins)
            reference = std::max (reference, then[b + 1]);

        if (now[b] - reference >= narrowRiseNepers)
            ++rising;
    }

    const bool noisyRoom = (float) overKnee >= noisyRoomShare * (float) fluxBins;
    return noisyRoom && rising >= narrowRiseBins ? narrowRiseScale * onsetFluxRise : onsetFluxRise;
}
} // namespace mv::mic
