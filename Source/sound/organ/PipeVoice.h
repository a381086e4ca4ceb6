#pragma once

#include "sound/organ/Pipe.h"
#include "sound/organ/Stops.h"

#include <array>
#include <cstdint>

namespace mv::organ
{
/** One key of a division: a pipe for every rank of the stop table, whether its stop is drawn or
    not. Audio thread only.
*/
struct PipeVoice
{
    std::array<PipeRank, rankCount> ranks;
    std::int32_t note = -1;
    bool gate = false;      // key down, or held by the sustain pedal
    bool sustained = false; // released while the sustain pedal was down
    bool active = false;
    float velocityGain = 1.0f;
    float panLeft = 0.7071f, panRight = 0.7071f;
    std::uint64_t serial = 0; // note-on count when the voice last started; smallest = oldest
};
} // namespace mv::organ
