#pragma once

#include <cstdint>

namespace mv::organ
{
/** Deterministic randomness of the organ: a given key, stop and rank always sound the same,
    and two runs of the same notes render the same samples. Any thread.
*/
inline constexpr std::uint32_t randomSeed = 0x9e3779b9u;

/** One step of the 32-bit xorshift generator; returns the new state. */
constexpr std::uint32_t xorshiftStep (std::uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

/** Integer hash for per-pipe and per-key seeds. */
constexpr std::uint32_t hashInt (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

/** A generator state read as a signed value in -1..1. */
inline float bipolar (std::uint32_t state) noexcept
{
    return static_cast<float> (static_cast<std::int32_t> (state)) * (1.0f / 2147483648.0f);
}
} // namespace mv::organ
