#pragma once

/** The learner's microphone calibration: how loud the room is, from which level a sound counts,
    which keys the piano has, the pitch of its A4 and how far each measured key lies from equal
    temperament.

    The note detector asks it for the frequency it should expect of each key; the calibration
    procedure builds it; the settings keep it under "micCalibration" as one short versioned line
    of text ("v1 -70 -50 21 108 440 0" for the defaults). An absent or unreadable text means the
    defaults: an 88-key piano at A4 = 440 Hz with no corrections.

    Plain values and pure functions: any thread. calibrationSummary and noteNameWithOctave read
    the current UI language.
*/

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace mv::mic
{
/** One measured key: its pitch minus its equal-temperament pitch at A4 = 440 Hz, in cents. */
struct KeyCents
{
    int key = 0;
    float cents = 0.0f;

    bool operator== (const KeyCents&) const = default;
};

struct Result
{
    float noiseFloorDb = -70.0f;
    float thresholdDb = -50.0f;
    int lowestKey = 21;
    int highestKey = 108;
    /** Shown to the learner only: key frequencies come from keyCents, which hold the tuning. */
    float referenceA4 = 440.0f;
    /** Sorted by key, equal keys by cents. */
    std::vector<KeyCents> keyCents;
    bool calibrated = false;

    bool operator== (const Result&) const = default;
};

/** The settings text: "v1", the six header fields, then one "key:cents" word per entry.
    Floats have 6 significant digits, written without the locale. */
std::string calibrationText (const Result& result);

/** True, with out replaced, when text is a valid calibration; false with out untouched
    otherwise (wrong version, missing or malformed field, non-finite number, key range or
    reference pitch out of bounds). */
bool parseCalibration (const std::string& text, Result& out);

/** The correction of a key, interpolated linearly between measured keys and held flat beyond
    the ends of the table; 0 without a table. */
float centsForKey (const Result& result, int key);

/** 440 x 2^((key - 69) / 12), corrected by centsForKey. */
float keyFrequency (const Result& result, int key);

/** The key whose corrected frequency is nearest, within maximumCents and inside the piano's
    range, else -1. On a tie the lower key wins. centsOut, when given, receives the distance. */
int nearestKey (const Result& result, float frequencyHz, float maximumCents, float* centsOut = nullptr);

/** "Clavier de 88 touches (La0 à Do8), la de référence 440.0 Hz." in the UI language. */
juce::String calibrationSummary (const Result& result);

/** The note name in the UI language followed by its octave: 60 gives "Do4" in French. */
juce::String noteNameWithOctave (int key);
} // namespace mv::mic
