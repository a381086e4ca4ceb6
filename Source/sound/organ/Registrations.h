#pragma once

#include "sound/organ/Stops.h"

#include <array>

namespace mv::organ
{
/** How a division speaks: the level of each stop (0 = off, up to 1) and the behaviour of its
    wind, tremulant, swell box, stereo spread and reverberator. A plain value record; the sound
    engine copies a whole one into a division between two renders.
*/
struct Registration
{
    std::array<double, stopCount> stopLevels{};
    double brightness = 0.55;     // scales the excitation low-pass, stop loudness and flue drive
    double windNoise = 0.3;       // noise share of every pipe's excitation
    double chiff = 0.45;          // strength of the attack transient
    double windInstability = 0.3; // wind sag under load and slow random wind motion
    double tremulantRate = 5.5;   // Hz
    double tremulantDepth = 0.0;  // 0 = no tremulant
    double detune = 0.2;          // random detuning spread, in units of 3 cents
    double pitchOfA = 440.0;      // Hz, MIDI note 69 at unison pitch
    double swellLevel = 1.0;      // multiplied by the expression controller
    double stereoSpread = 0.7;
    double releaseTime = 0.03;      // seconds
    double velocitySensitivity = 0; // 0 = every note at full level
    double polyphony = 24;          // clamped to 1..32 when used
    double reverbMix = 0.3;
    double reverbSize = 0.6;
    double reverbDamping = 0.45;
    double outputGainDb = 0;
};

/** Numbered registrations named by the instrument catalogue's organ rows. */
inline constexpr int registrationCount = 11;

/** The default registration: stop 1 at 0.8 and stop 2 at 0.7. */
Registration defaultRegistration() noexcept;

/** The registration with the given number; the default for 0, for 9 (no row names it) and for
    every number outside 1..10. Pure; any thread.
*/
Registration applyRegistration (int number) noexcept;
} // namespace mv::organ
