/*
 * Holds the fixed table of piano models and looks rows up in it by model number. Both lookups
 * share one range check, so an unknown number gives null and counts as not electric.
 */
#include "PianoModels.h"

#include <cstring>

namespace mv
{
// A row's position is its model number, so inserting or reordering rows changes which piano each
// number selects.
const std::array<PianoModel, pianoModelCount> pianoModels{ {
    { "Grand", nullptr, "grand" },
    { "Upright", nullptr, "upright" },
    { "E.Piano", nullptr, "electric" },
    { "bitKlavier Grand", "bitklavier", "grand" },
    { "Salamander Grand", "salamander", "grand" },
    { "Headroom Piano", "headroom", "grand" },
    { "Osiris Piano", "osiris", "grand" },
    { "VCSL Grand B", "vcsl-steinway-b", "grand" },
    { "VCSL Grand K", "vcsl-kawai", "grand" },
    { "VCSL Grand K Legacy", "vcsl-kawai-legacy", "grand" },
    { "VCSL Upright Y", "vcsl-upright-yamaha", "upright" },
    { "VCSL Upright Knight", "vcsl-upright-knight", "upright" },
    { "CP80", "cp80", "electric" },
    { "Wurlitzer EP200", "wurlitzer", "electric" },
    { "Pianet T", "pianet", "electric" },
} };

const PianoModel* pianoModelAt (int model) noexcept
{
    return model >= 0 && model < pianoModelCount ? &pianoModels[(size_t) model] : nullptr;
}

bool isElectricPianoModel (int model) noexcept
{
    const auto* row = pianoModelAt (model);
    return row != nullptr && std::strcmp (row->kind, "electric") == 0;
}
} // namespace mv
