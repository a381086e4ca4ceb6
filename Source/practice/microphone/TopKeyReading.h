#pragma once

/** Names the key of a high attack from its spectrum, where a pitch reading cannot.

    The top octave of a piano rings for a few tenths of a second and its period spans a dozen
    samples: the pitch reading the calibration window takes every 20 ms (YIN over 85 ms) gives
    two clear readings at most there, or reads the period twice over (an octave low). Up there a
    struck key's fundamental is the strongest peak of its attack, so the attack's spectrum names
    the key: its strongest peak against each high key's expected fundamental, sharpened by the
    stretch a piano's treble is tuned with beyond the keys the calibration measured.

    Pure function: any thread (it allocates).
*/

#include "Calibration.h"

namespace mv::mic
{
/** Keys below this are named by their pitch reading only (their partials lie below 1 kHz and a
    pitch reading holds them). */
constexpr int firstTopReadingKey = 84;

/** The key whose expected fundamental the strongest peak of the first keySpectrumSeconds() of
    samples (from the attack) names: a key from firstTopReadingKey up to the calibration's
    highest key, within 45 cents of where the key is expected (the highest key also up to a
    semitone sharp: no key lies above it). -1 when the samples are too few, the strongest peak
    lies lower, stands too little above the rest of the spectrum, or falls between two keys.
    centsOut, when given, receives how far the peak lies from the key's pitch in the calibration
    (its stretch included). */
int topKeyOfAttack (const float* samples, int count, double sampleRate, const Result& calibration,
                    float* centsOut = nullptr);

/** The cents a key of the treble is expected to stand above the last key the calibration
    measured, beyond it: none below C6, up to some 30 cents at C8 (a piano's top octave is
    tuned sharp). */
double trebleStretchCents (const Result& calibration, int key);
} // namespace mv::mic
