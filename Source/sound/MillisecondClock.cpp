/*
 * Counts whole milliseconds on the steady clock from a reading taken at static initialisation, cut
 * to 32 bits.
 */
#include "MillisecondClock.h"

#include <chrono>

namespace mv
{
namespace
{
const auto clockOrigin = std::chrono::steady_clock::now();
}

std::uint32_t monotonicMilliseconds() noexcept
{
    const auto elapsed = std::chrono::steady_clock::now() - clockOrigin;
    return (std::uint32_t) std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count();
}
} // namespace mv
