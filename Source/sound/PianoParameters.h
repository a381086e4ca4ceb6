#pragma once

/** The piano engine's parameter set. Only the model changes at run time (the instrument switch);
    the others keep these values. Plain record; owned by the piano engine (audio thread).
*/

#include <algorithm>
#include <cmath>

namespace mv
{
struct PianoParameters
{
    double model = 0.0;         // 0..2 modal, 3..14 sampled banks
    double outputLevel = 0.8;   // after the DC blocker
    double tuning = 0.0;        // cents
    double hardness = 0.5;      // modal brightness; sampled velocity-layer shift
    double dynamicRange = 34.0; // dB between softest and loudest
    double velocityCurve = 0.5; // exponent 2^((value - 0.5) x 1.6)
    double sustainLength = 1.0; // divides the modal decay rates
    double releaseLength = 1.0; // multiplies the release times
    double detune = 0.35;       // modal string pairs
    double stretch = 0.7;       // weight of the modal stretch tuning
    double noise = 0.4;         // hammer, damper, pedal and release noises
    double bodyResonance = 0.5; // level of reverberation stage 1
    double room = 0.2;          // level of reverberation stage 2
    double width = 0.6;         // stereo spread
    double tilt = 0.0;          // tone tilt amount
    double tremoloRate = 4.5;   // Hz
    double tremoloDepth = 0.0;  // 0..1
    double electricDrive = 0.4; // pickup drive of the modal electric piano

    /** The model as the engine reads it: rounded to nearest, clamped to 0..14. */
    int modelNumber() const noexcept
    {
        return std::isfinite (model) ? std::clamp ((int) std::lround (model), 0, 14) : 0;
    }
};
} // namespace mv
