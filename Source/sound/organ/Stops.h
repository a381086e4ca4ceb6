#pragma once

#include <array>
#include <cstddef>

namespace mv::organ
{
/** How a stop's pipes are built. Stopped kinds invert the returning wave and hold half a period
    in their delay; reed kinds saturate their excitation and colour it with a formant filter.
*/
enum class PipeKind : int
{
    openFlue = 0,
    stoppedFlue = 1,
    reed = 2,
    stoppedReed = 3
};

constexpr bool isStopped (PipeKind k) noexcept
{
    return k == PipeKind::stoppedFlue || k == PipeKind::stoppedReed;
}
constexpr bool isReed (PipeKind k) noexcept { return k == PipeKind::reed || k == PipeKind::stoppedReed; }

/** One stop of the organ: its ranks (pitch ratios to the key's unison pitch) and the voicing
    constants of its pipes. Fixed data, readable from any thread.
*/
struct Stop
{
    PipeKind kind;
    int rankCount;
    std::array<float, 3> ratios; // 0 beyond rankCount
    float duty;                  // duty cycle of the rectangle excitation
    float excitationHarmonic;    // excitation low-pass cutoff as a multiple of the pipe frequency
    float loopCutoff;            // Hz, loop filter of a pipe at middle C, scaled by pitch
    float resonatorTime;         // seconds, resonance time constant at middle C
    float noise;                 // share of wind noise in the excitation
    float chiff;                 // strength of the attack transient
    float loudness;
    float reedFormant; // Hz; reeds only
    float reedQ;
    float reedGainDb;
};

inline constexpr int stopCount = 12;
inline constexpr int rankCount = 14;
inline constexpr int maxRanksPerStop = 3;

/** The mixture breaks back at a lower ceiling than the other stops. */
inline constexpr int mixtureStop = 9;

// In organ pitch terms: 16', 8' stopped flute, 8' principal, 8' string, 4' flute, 4' principal,
// 2 2/3', 2', 1 3/5', a three-rank mixture, an 8' trumpet and an 8' cromorne.
inline constexpr std::array<Stop, stopCount> stopTable{ {
    { PipeKind::stoppedFlue, 1, { 0.5f, 0, 0 }, 0.5f, 3.0f, 1000.0f, 0.07f, 0.5f, 0.6f, 1.0f, 0, 0, 0 },
    { PipeKind::stoppedFlue, 1, { 1.0f, 0, 0 }, 0.5f, 3.5f, 1200.0f, 0.06f, 0.5f, 0.7f, 0.9f, 0, 0, 0 },
    { PipeKind::openFlue, 1, { 1.0f, 0, 0 }, 0.42f, 9.0f, 3500.0f, 0.05f, 0.35f, 0.45f, 0.8f, 0, 0, 0 },
    { PipeKind::openFlue, 1, { 1.0f, 0, 0 }, 0.3f, 18.0f, 7000.0f, 0.07f, 0.25f, 0.3f, 0.55f, 0, 0, 0 },
    { PipeKind::openFlue, 1, { 2.0f, 0, 0 }, 0.5f, 4.0f, 1800.0f, 0.045f, 0.55f, 0.8f, 0.7f, 0, 0, 0 },
    { PipeKind::openFlue, 1, { 2.0f, 0, 0 }, 0.42f, 9.0f, 4000.0f, 0.045f, 0.35f, 0.45f, 0.65f, 0, 0, 0 },
    { PipeKind::openFlue, 1, { 3.0f, 0, 0 }, 0.5f, 4.0f, 2200.0f, 0.04f, 0.5f, 0.7f, 0.5f, 0, 0, 0 },
    { PipeKind::openFlue, 1, { 4.0f, 0, 0 }, 0.42f, 8.0f, 4500.0f, 0.035f, 0.35f, 0.45f, 0.55f, 0, 0, 0 },
    { PipeKind::openFlue, 1, { 5.0f, 0, 0 }, 0.5f, 4.0f, 2500.0f, 0.035f, 0.5f, 0.6f, 0.42f, 0, 0, 0 },
    { PipeKind::openFlue, 3, { 6.0f, 8.0f, 12.0f }, 0.4f, 8.0f, 5000.0f, 0.03f, 0.3f, 0.4f, 0.35f, 0, 0, 0 },
    { PipeKind::reed,
      1,
      { 1.0f, 0, 0 },
      0.12f,
      40.0f,
      9000.0f,
      0.015f,
      0.12f,
      0.15f,
      0.5f,
      1500.0f,
      1.2f,
      7.0f },
    { PipeKind::stoppedReed,
      1,
      { 1.0f, 0, 0 },
      0.2f,
      30.0f,
      5000.0f,
      0.018f,
      0.1f,
      0.1f,
      0.5f,
      900.0f,
      1.5f,
      6.0f },
} };

constexpr int countRanks() noexcept
{
    int n = 0;
    for (const auto& s : stopTable)
        n += s.rankCount;
    return n;
}
static_assert (countRanks() == rankCount, "the stop table must hold fourteen ranks");
} // namespace mv::organ
