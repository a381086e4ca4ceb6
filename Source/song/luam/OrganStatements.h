#pragma once

/** The organ statements of Luam files: registration presets, manual assignments and the
    expression pedal.
        preset ("3:1", "Orgue", "tutti", { manual = "recit" })
        manuals ("Orgue", { right = "grand-orgue", left = "recit", pedal = "pedale" })
        cc ("5:1", "Orgue", "expression", 96)
    The position is optional for preset and manuals (tick 0 without one). Fail at the
    statement's line unless said otherwise. Any thread.
*/

#include "Document.h"
#include "Positions.h"

namespace mv
{
/** { right = ..., left = ..., pedal = ... } as an organ event of kind 1 at tick 0. */
LuamPlacedOrganEvent parseManuals (const LuamValue& value);

LuamPlacedOrganEvent readCcStatement (const LuamStatement& statement, const MetreList& metres,
                                      const std::string& trackName);
LuamPlacedOrganEvent readPresetStatement (const LuamStatement& statement, const MetreList& metres,
                                          const std::string& trackName);
LuamPlacedOrganEvent readManualsStatement (const LuamStatement& statement, const MetreList& metres,
                                           const std::string& trackName);

/** Fails with "<statement> : piste « <text> » inconnue (piste déclarée : <name>)" unless the
    value is the declared track's name, byte for byte. */
void checkLuamTrack (const LuamStatement& statement, const LuamValue& value, const std::string& trackName);
} // namespace mv
