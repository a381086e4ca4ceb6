#pragma once

/** Voicing data of the three synthesised pianos: per-key curves of the grand and the upright,
    their scalars, the electric piano's curves, and the hashed randomness that makes a given key
    sound the same every time. Read-only data; any thread.
*/

#include <cstdint>
#include <span>

namespace mv::modal
{
/** A point of a per-key curve; curves are read by linear interpolation, held flat beyond
    their ends. */
struct CurvePoint
{
    double key;
    double value;
};

double interpolate (std::span<const CurvePoint> curve, double key) noexcept;

/** The grand (model 0) or the upright (model 1). */
struct AcousticModel
{
    std::span<const CurvePoint> log10Inharmonicity;
    std::span<const CurvePoint> fundamentalT60;
    std::span<const CurvePoint> strikePosition;
    std::span<const CurvePoint> brightness;
    std::span<const CurvePoint> damperRelease;
    std::span<const CurvePoint> loudness;
    double promptDecayRatio;
    double secondStringLevel;
    double frequencyDamping;
    double radiationCorner;
    double detuneCents;
    int highestDamperKey;
};

const AcousticModel& acousticModel (int model) noexcept; // 0 grand, anything else upright

/** Stretch tuning in cents, shared by both acoustic models. */
double stretchCents (int note) noexcept;

struct ElectricModel
{
    std::span<const CurvePoint> t60;
    std::span<const CurvePoint> damperRelease;
    std::span<const CurvePoint> loudness;
    double tineRatio;
    double highTineRatio;
};

const ElectricModel& electricModel() noexcept;

/** The sound engine's 32-bit integer hash. */
constexpr uint32_t hash32 (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

/** A hashed value in -1..1. */
constexpr double hashedRandom (uint32_t seed) noexcept { return hash32 (seed) / 2147483647.5 - 1.0; }

constexpr uint32_t golden = 0x9e3779b9u;
} // namespace mv::modal
