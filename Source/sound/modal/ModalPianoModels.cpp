/*
 * Holds the voicing numbers of the pianos as short tables over the MIDI key and reads them by
 * interpolation. Each model bundles spans over these tables with a few scalars, so the tables must
 * outlive the models, which their static storage ensures. ModalVoice looks the values up once,
 * when a note starts, and works out its modes from them.
 */
#include "ModalPianoModels.h"

#include <array>

namespace mv::modal
{
namespace
{
// Base-10 logarithms of the inharmonicity B, so interpolation is geometric in B itself. Key 60
// gives 10^-3.45, about 0.00035, and partial j is then raised by a factor sqrt (1 + B j^2).
constexpr std::array<CurvePoint, 8> grandInharmonicity{ { { 21, -3.55 },
                                                          { 36, -3.78 },
                                                          { 48, -3.72 },
                                                          { 60, -3.45 },
                                                          { 72, -3.08 },
                                                          { 84, -2.68 },
                                                          { 96, -2.25 },
                                                          { 108, -1.85 } } };
// Seconds for the fundamental to fall by 60 dB, before the sustain setting scales them.
constexpr std::array<CurvePoint, 8> grandT60{
    { { 21, 38 }, { 36, 30 }, { 48, 23 }, { 60, 16 }, { 72, 10 }, { 84, 5.5 }, { 96, 2.8 }, { 108, 1.3 } }
};
// Where the hammer hits, as a fraction of the string. Partials with a node near that point come
// out weak: at 0.122, partial 8 gets |sin (pi x 8 x 0.122)|, about 0.075.
constexpr std::array<CurvePoint, 4> grandStrike{
    { { 21, 0.118 }, { 60, 0.122 }, { 88, 0.09 }, { 108, 0.062 } }
};
// Corner in Hz above which partials roll off at full velocity, with middle hardness and no soft
// pedal.
constexpr std::array<CurvePoint, 5> grandBrightness{
    { { 21, 1900 }, { 48, 2700 }, { 72, 4600 }, { 96, 8000 }, { 108, 10500 } }
};
constexpr std::array<CurvePoint, 4> grandRelease{
    { { 21, 0.55 }, { 48, 0.32 }, { 72, 0.18 }, { 88, 0.11 } }
};
constexpr std::array<CurvePoint, 4> grandLoudness{
    { { 21, 0.95 }, { 48, 1.0 }, { 84, 0.95 }, { 108, 0.8 } }
};

constexpr std::array<CurvePoint, 8> uprightInharmonicity{ { { 21, -3.25 },
                                                            { 36, -3.5 },
                                                            { 48, -3.48 },
                                                            { 60, -3.22 },
                                                            { 72, -2.88 },
                                                            { 84, -2.5 },
                                                            { 96, -2.08 },
                                                            { 108, -1.7 } } };
constexpr std::array<CurvePoint, 8> uprightT60{
    { { 21, 22 }, { 36, 19 }, { 48, 15 }, { 60, 11 }, { 72, 7 }, { 84, 4 }, { 96, 2.1 }, { 108, 1.0 } }
};
constexpr std::array<CurvePoint, 4> uprightStrike{
    { { 21, 0.135 }, { 60, 0.14 }, { 88, 0.1 }, { 108, 0.07 } }
};
constexpr std::array<CurvePoint, 5> uprightBrightness{
    { { 21, 2300 }, { 48, 3200 }, { 72, 5200 }, { 96, 8500 }, { 108, 10500 } }
};
constexpr std::array<CurvePoint, 4> uprightRelease{
    { { 21, 0.45 }, { 48, 0.26 }, { 72, 0.15 }, { 88, 0.1 } }
};
constexpr std::array<CurvePoint, 4> uprightLoudness{
    { { 21, 0.8 }, { 48, 1.0 }, { 84, 0.95 }, { 108, 0.82 } }
};

// Cents added to equal temperament. The flat zero from 57 to 69 leaves key 69 on its nominal 440
// Hz.
constexpr std::array<CurvePoint, 9> stretch{ { { 21, -22 },
                                               { 33, -9 },
                                               { 45, -2.5 },
                                               { 57, 0 },
                                               { 69, 0 },
                                               { 81, 3 },
                                               { 93, 11 },
                                               { 105, 27 },
                                               { 108, 32 } } };

constexpr std::array<CurvePoint, 6> electricT60{
    { { 21, 9.0 }, { 48, 7.0 }, { 60, 5.0 }, { 72, 3.5 }, { 96, 1.6 }, { 108, 0.9 } }
};
constexpr std::array<CurvePoint, 3> electricRelease{ { { 21, 0.3 }, { 60, 0.16 }, { 108, 0.08 } } };
constexpr std::array<CurvePoint, 3> electricLoudness{ { { 21, 0.9 }, { 60, 1.0 }, { 108, 0.85 } } };

// The scalars are positional and must follow the member order of AcousticModel: prompt decay
// ratio, second string level, frequency damping, radiation corner in Hz, detune in cents, highest
// key with a damper. A damping of 5e-7 adds 5e-7 x 4000^2 = 8 per second to the decay rate of a 4
// kHz partial.
const AcousticModel grand{ grandInharmonicity,
                           grandT60,
                           grandStrike,
                           grandBrightness,
                           grandRelease,
                           grandLoudness,
                           0.17,
                           0.085,
                           5e-7,
                           62,
                           2.6,
                           89 };
const AcousticModel upright{ uprightInharmonicity,
                             uprightT60,
                             uprightStrike,
                             uprightBrightness,
                             uprightRelease,
                             uprightLoudness,
                             0.22,
                             0.11,
                             7e-7,
                             85,
                             4.0,
                             88 };
// The last two values are the tine frequencies as multiples of the fundamental.
const ElectricModel electric{ electricT60, electricRelease, electricLoudness, 6.267, 17.55 };
} // namespace

// Needs the points in rising key order. Key 66 on grandT60 lies halfway between 60 (16 s) and 72
// (10 s) and gives 13 s.
double interpolate (std::span<const CurvePoint> curve, double key) noexcept
{
    if (curve.empty())
        return 0.0;
    if (key <= curve.front().key)
        return curve.front().value;
    for (size_t i = 1; i < curve.size(); ++i)
    {
        if (key <= curve[i].key)
        {
            const auto& a = curve[i - 1];
            const auto& b = curve[i];
            // The key is above a.key here, or an earlier test would have returned, so the divisor
            // is positive even if two points shared a key.
            return a.value + (b.value - a.value) * (key - a.key) / (b.key - a.key);
        }
    }
    return curve.back().value;
}

const AcousticModel& acousticModel (int model) noexcept { return model == 0 ? grand : upright; }

double stretchCents (int note) noexcept { return interpolate (stretch, note); }

const ElectricModel& electricModel() noexcept { return electric; }
} // namespace mv::modal
