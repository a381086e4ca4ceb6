#pragma once

/** A whole-millisecond counter that never goes back, for measuring waits (the wait for a sample
    bank). It starts near 0 when the program starts and wraps after 49 days like any 32-bit
    millisecond counter, so callers compare differences. Any thread.
*/

#include <cstdint>

namespace mv
{
std::uint32_t monotonicMilliseconds() noexcept;
} // namespace mv
