#pragma once

/** The state of one reading of a MuseScore document (format versions 2 and later) and its
    inner steps, which fill an ImportedScore for the shared flattening (ScoreFlattening.h).

    A MuseScore file declares its parts (instruments and their staves) apart from the music,
    which it stores staff by staff, measure by measure. Version 2 places events by absolute
    ticks (readTickVoice); versions 3 and later by voices that run from the start of each
    measure (readVoice). Both walks hand chords to the same readChordRest and readChordNotes.

    Every refusal raises ParseFailure with a translated message; optional values that cannot
    be read fall back silently. Positions, lengths and products of hostile numbers are counted
    in doubles and refused past 80,000 beats, so no input overflows. One reader per reading,
    on one thread; the entry points are in MuseScoreFile.h. */

#include "ImportedScore.h"
#include "OctaveLines.h"
#include "Transposition.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace mv::score
{
struct StaffInfo
{
    uint64_t partIndex = 0;  // position in ImportedScore::parts
    int32_t staffNumber = 1; // within the part, from 1 in declaration order
    bool pitched = true;     // a pitched staff of an instrument that is not a drum set
};

/** The time signature in force on one staff while it is read, and the one a TimeSig written
    after the first chord of a measure leaves for the next measure. */
struct StaffMetre
{
    double length = 4.0;  // beats per measure
    double stretch = 1.0; // local time signatures: written values x stretch = sounding ones
    int32_t numerator = 4;
    int32_t denominator = 4;

    double pendingLength = 0.0; // 0 = nothing pending
    double pendingStretch = 1.0;
    int32_t pendingNumerator = 4;
    int32_t pendingDenominator = 4;
};

struct VoltaSpan
{
    uint64_t firstMeasure = 0;
    uint64_t measureCount = 1; // at least 1
    std::set<int32_t> endings;
};

/** One measure of one staff while its events are read. */
struct MuseScoreMeasure
{
    const StaffInfo& staff;
    ImportedMeasure& measure; // the part's measure at this index
    uint64_t index = 0;       // measure index within the part
    double length = 4.0;      // beats
};

/** What a version 2 staff carries from measure to measure. */
struct TickStaffState
{
    double startTick = 0.0;                  // ticks before the measure being read
    std::map<int32_t, double> tuplets;       // tuplet identifier -> length factor
    std::map<int32_t, VoltaSpan> openVoltas; // volta identifier -> span waiting for its end
};

class MuseScoreReader
{
public:
    ImportedScore score;
    std::map<int32_t, StaffInfo> staves;        // staff identifier -> where its music goes
    std::vector<std::vector<VoltaSpan>> voltas; // per part
    std::vector<Transposition> transpositions;  // per part: its instrument's, written to sounding
    bool concertPitch = false; // the score is shown at concert pitch: its keys are stored as they sound
    double division = 480.0;   // ticks per quarter note
    int32_t majorVersion = 3;
    double stretch = 1.0; // of the measure being read
    int32_t voice = 0;    // of the chords being read: the voice of the measure, from 0
    OctaveLines octaves;  // of the staff being read

    /** Every Measure of a staff of the score's music. */
    void readStaff (const juce::XmlElement& staff, const StaffInfo& info);

    /** The TimeSig children of a Measure or voice: those before its first Chord or Rest apply
        at once, later ones from the next measure. */
    void readTimeSig (const juce::XmlElement& element, StaffMetre& metre);

    /** The first KeySig child with a valid key (-7..7) sets the score's key, as it sounds: a
        transposing staff stores its `accidental` as written (unless the score is shown at
        concert pitch), which `transposition` moves; a `concertKey` is the sounding key. */
    void readKeySig (const juce::XmlElement& element, const Transposition& transposition);

    /** What names a staff's chord symbols as they sound: its part's transposition, none when
        the score is saved at concert pitch (its symbols are then stored as they sound). */
    Transposition markTransposition (const StaffInfo& info) const
    {
        return concertPitch || info.partIndex >= transpositions.size() ? Transposition{}
                                                                       : transpositions[info.partIndex];
    }

    /** Versions 3 and later: every voice of the Measure from position 0. */
    void readVoice (const juce::XmlElement& measureElement, const MuseScoreMeasure& at);

    /** Version 2: the children of the Measure, positioned by their absolute ticks. */
    void readTickVoice (const juce::XmlElement& measureElement, const MuseScoreMeasure& at,
                        TickStaffState& ticks);

    /** The length in beats of a Chord or Rest (0 for a grace chord), its notes stored when it
        is a chord on a pitched staff. */
    double readChordRest (const juce::XmlElement& chordRest, double tupletFactor, double position,
                          const MuseScoreMeasure& at);

    /** The Note children of a chord, each starting at `position` and lasting `length`. */
    void readChordNotes (const juce::XmlElement& chord, double position, double length,
                         const MuseScoreMeasure& at);

    /** The first tempo of the score (its text is in quarter notes per second), 20 to 400. */
    void readTempo (const juce::XmlElement& tempo);

    /** Versions 3 and later: a Spanner of type Volta starting in this measure. */
    void readVolta (const juce::XmlElement& spanner, const MuseScoreMeasure& at);

    /** Versions 3 and later: a Spanner of type Ottava starting at `position` (the one that
        ends a line holds no Ottava and is passed over). */
    void readOttava (const juce::XmlElement& spanner, double position);
};

/** The whole document: checks the root and its version, reads the parts and every staff,
    spreads the voltas, finds the title (workTitle, else the last title frame of the first
    staff, else `fileName`) and the composer, and flattens the score into the song. */
Song readMuseScoreRoot (MuseScoreReader& reader, const juce::XmlElement& root, const juce::String& fileName);
} // namespace mv::score
