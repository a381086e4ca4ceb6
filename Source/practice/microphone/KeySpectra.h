#pragma once

/** What each key of the learner's own piano sounds like, as the calibration window heard it.

    A key's spectrum is kept as the relative amplitudes of its first partials, its measured
    tuning and its inharmonicity (how far its partials climb above whole multiples of the
    fundamental), so it serves the note detector at any sample rate and frame length. The
    detector explains each new sound with the learner's spectra where it has them and with
    its default model of a piano elsewhere.

    The spectra live in a companion file beside the settings, one versioned text: the first
    line "qp-mic-spectra 1", then one line per key: the key, its cents from equal temperament
    at A4 = 440 Hz, its inharmonicity and the amplitudes of partials 1 to partialCount, the
    strongest being 1. A missing, older, foreign or damaged file reads as no spectra at all:
    the detector then uses its default model, never fails.

    Plain values and pure functions: any thread.
*/

#include "Calibration.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>
#include <vector>

namespace mv::mic
{
struct KeySpectrum
{
    static constexpr int partialCount = 32;

    int key = 60;
    /** Measured pitch of the key minus its equal-temperament pitch, in cents. */
    float cents = 0.0f;
    /** B in f_n = n f0 sqrt (1 + B n^2). */
    float inharmonicity = 0.0f;
    /** Partial n + 1's amplitude, 0 to 1 (the strongest is 1; 0 where none was heard). */
    std::array<float, partialCount> partials{};

    bool operator== (const KeySpectrum&) const = default;
};

/** Sorted by key, at most one spectrum per key. */
using KeySpectra = std::vector<KeySpectrum>;

/** Adds a key's spectrum, replacing the one it had. */
void keepKeySpectrum (KeySpectra& spectra, const KeySpectrum& spectrum);

/** The spectrum of a key, or nullptr. */
const KeySpectrum* findKeySpectrum (const KeySpectra& spectra, int key);

/** The companion file's text; numbers in the "C" locale, 6 significant digits. */
std::string keySpectraText (const KeySpectra& spectra);

/** True with out replaced when the text is a whole, valid set of spectra (right first line,
    every line complete, keys 0 to 127 each once, finite values in their ranges); false with
    out untouched otherwise. */
bool parseKeySpectra (const std::string& text, KeySpectra& out);

/** The companion file beside the settings ("Quenbrel Piano.micspectra"). */
juce::File keySpectraFile();

/** Reads the companion file; empty when it is missing, too large or unreadable. */
KeySpectra readKeySpectraFile (const juce::File& file);

/** Replaces the companion file through a temporary file; false when it could not be written. */
bool writeKeySpectraFile (const juce::File& file, const KeySpectra& spectra);

/** The sound a frame must hold to be measured: at least this many seconds from the attack. */
double keySpectrumSeconds();

/** Measures the spectrum of key from count samples starting at its attack (at least
    keySpectrumSeconds() of them): finds each partial near where the key's calibrated pitch and
    the inharmonicity fitted so far put it, and fits pitch and inharmonicity to what it found.
    False when the sound does not hold the key clearly (too short, too quiet, or fewer than
    three partials found, two in the treble). fewestPartials, when above 0, replaces that
    least number of partials: a key already known by its own strongest peak needs no more. */
bool measureKeySpectrum (const float* samples, int count, double sampleRate, int key,
                         const Result& calibration, KeySpectrum& out, int fewestPartials = 0);

/** True when a sound measured as a key (measured, from measureKeySpectrum on the same samples)
    is rather the key an octave or a twelfth above it (this key's partials between every second
    or third one are missing) or below it (that key's partials between this key's are there).
    A pitch names a key by its period, which a strong second or third partial halves or thirds
    and a weak fundamental doubles; such a sound kept under the wrong key would mislead the
    detector on that key. Also true when the samples are too few to tell. */
bool soundOfAnotherKey (const float* samples, int count, double sampleRate, const KeySpectrum& measured);
} // namespace mv::mic
