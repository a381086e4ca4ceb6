#pragma once

/** Power spectra on a grid of pitch, sharpened by reassignment, for explaining a sound as keys.

    A plain spectrum of a 43 ms frame cannot tell two keys a semitone apart below about 300 Hz:
    each partial is a lobe 47 Hz wide. The frame's transform with the window's derivative
    tells, for each bin, the frequency of the partial that fills it; the bin's power is moved
    there. An isolated partial then lands within a few cents of its true pitch whatever the
    frame length.

    The grid (PitchGrid) has cells of 20 cents from 25 Hz up to 8 kHz (or 0.45 of the sample
    rate when that is lower), so the same key templates serve any frame length. Everything is
    allocated at construction. Not thread-safe: each thread keeps its own.
*/

#include "Fft.h"

#include <complex>
#include <vector>

namespace mv::mic
{
struct PitchGrid
{
    static constexpr double lowestHz = 25.0;
    static constexpr double stepCents = 20.0;

    explicit PitchGrid (double sampleRate);

    double topHz = 8000.0;
    int cells = 0;

    /** The frequency at the centre of a (fractional) cell, and the cell of a frequency. */
    double frequency (double cell) const;
    double cellOf (double frequency) const;
};

class ReassignedSpectrum
{
public:
    ReassignedSpectrum (int frameLength, double sampleRate, const PitchGrid& grid);

    int frameLength() const { return length; }

    /** The power of frameLength samples, Hann-windowed, moved to the partials' frequencies and
        shared between the two nearest cells (grid.cells values). A sine of amplitude a gives
        a total of (a x frameLength / 4)^2 times the window's own spread (about 1.5). */
    void compute (const float* samples, float* power);

private:
    int length;
    double rate;
    PitchGrid grid;
    Fft fft;
    std::vector<float> window;
    std::vector<float> slope; // the window's derivative, per sample
    std::vector<std::complex<float>> data;
    int topBin;
};
} // namespace mv::mic
