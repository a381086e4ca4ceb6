#pragma once

/** Every engine the sound engine front plays, held by value in one object that PianoSound
    allocates once at construction: the piano engine (modal voices, sampled-piano player, mix bus),
    the four organ divisions, the wavetable synthesiser and the bank loader.

    The loader is declared last so that it is destroyed first: its thread is stopped and joined
    before the voices that played its banks are freed.
*/

#include "sound/PianoEngine.h"
#include "sound/organ/Division.h"
#include "sound/organ/DivisionSynth.h"
#include "sound/sampled/BankLoader.h"
#include "sound/synthesiser/WavetableSynth.h"

#include <array>
#include <memory>

namespace mv
{
struct SoundEngine
{
    PianoEngine piano;
    std::array<organ::DivisionSynth, organ::divisionCount> divisions;
    vesk::sarnel::Synth synth;
    std::unique_ptr<BankLoader> loader;
};
} // namespace mv
