#pragma once

#include "sound/synthesiser/WavetableBank.h"

/** The spectra of the eight wavetable families, as functions of the position (0..1) across a
    family's frames. Some are written harmonic by harmonic, others measured from a waveform with a
    forward transform. Used once, while the bank is built. */
namespace vesk::sarnel::shapes
{
void basic (double position, Spectrum&);
void formant (double position, Spectrum&);
void vocal (double position, Spectrum&);
void fm (double position, Spectrum&);
void fold (double position, Spectrum&);
void sync (double position, Spectrum&);
void organ (double position, Spectrum&);
void crush (double position, Spectrum&);

/** Samples waveform(t) at t = i / 8192 and adds its harmonics 1..1023, scaled so that a unit
    sine measures as a written unit sine. */
void addMeasured (Spectrum&, const std::function<double (double t)>& waveform);
} // namespace vesk::sarnel::shapes
