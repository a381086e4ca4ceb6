#pragma once

/** Sends the sound engine's messages to the four organ divisions while an organ row is the
    instrument.

    A message's channel names its source division (1 great, 3 swell, 4 positive, 2 pedal; any other
    channel counts as the great organ). Great-organ notes below the pedal split sound on the pedal
    division. Three tables, indexed by source division and note, remember which division sounds a
    held key, which keys are down, and how many held keys sound each note of each division, so a
    note is released on the division that sounds it even when the split changed meanwhile, and a
    note held from two sources stops only when both are released.

    Audio thread only; no allocation, no lock.
*/

#include "sound/organ/Division.h"
#include "sound/organ/DivisionSynth.h"

#include <array>
#include <cstdint>

namespace mv
{
class OrganRouting
{
public:
    using Divisions = std::array<organ::DivisionSynth, organ::divisionCount>;

    /** splitNote -1 means no split; pedalIgnored drops sustain-down controllers. */
    void route (Divisions& divisions, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                int splitNote, bool pedalIgnored) noexcept;

    /** Forgets every held key (the divisions are released by the caller). */
    void clearKeys() noexcept;

    /** Forgets held keys, targets and which divisions have sounded. */
    void reset() noexcept;

    /** Whether the division has been sent a note since the last clearUsed / reset. */
    bool isUsed (int division) const noexcept { return used[(size_t) division]; }
    void clearUsed() noexcept { used.fill (false); }

    /** How many held keys sound the note on the division. */
    int heldCount (int division, int note) const noexcept { return count[(size_t) division][(size_t) note]; }

private:
    using Table = std::array<std::array<std::uint8_t, 128>, organ::divisionCount>;

    void release (Divisions& divisions, int source, int note) noexcept;
    void passOn (Divisions& divisions, int source, int number, int value) noexcept;

    Table target{}, keyDown{}, count{};
    std::array<bool, organ::divisionCount> used{};
};
} // namespace mv
