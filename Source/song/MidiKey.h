#pragma once

namespace mv
{
/** Whether a number is a MIDI key (0 to 127), so that it may index a list of the 128 keys. */
constexpr bool isMidiKey (int note) noexcept { return note >= 0 && note < 128; }
} // namespace mv
