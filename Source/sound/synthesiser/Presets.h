#pragma once

#include "sound/synthesiser/Parameters.h"

namespace vesk::sarnel
{
/** The numbered sound of a synthesiser row of the instrument catalogue: the defaults with the
    preset's changes. Numbers that name no preset (0, negatives, 6, 8, 10, above 11) give the
    defaults. Pure and allocation-free: the sound engine calls it on the audio thread. */
Preset makePreset (int number);
} // namespace vesk::sarnel
