#pragma once

/** The inner steps of the MusicXML reader (MusicXmlReader.h), one element kind each.

    readMusicXmlPart() walks one `part` once, measure by measure, children in document order,
    keeping a cursor in beats inside the measure (duration / divisions; the written note type,
    dots and tuplets are never read: the duration already holds them). It fills an
    ImportedPart and, through the score, the first tempo, metre and key and the jump flag.

    Every number is read by the strict parsers (ScoreNumbers.h) and kept in double or 64 bits
    until it is known to fit: a position or length past 80,000 beats (infinite ones included,
    from divisions like 1e-300) fails with mv::songTooLongMessage(), a pitch outside 0..127 with
    the range message. Refusals raise ParseFailure with a translated message; missing or
    unreadable optional values (key, tempo, metronome, offset, fingering, placement, times) are
    passed over silently. Element names match without regard to case. Any thread. */

#include "ImportedScore.h"
#include "Transposition.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace mv::score
{
/** A MIDI pitch and the alteration it is written with (-2..2, 0 when none or not whole). */
struct ReadPitch
{
    int32_t pitch = 60;
    int8_t alteration = 0;

    bool operator== (const ReadPitch&) const = default;
};

/** `step` (exactly one of A..G), optional `alter` (a decimal, rounded half to even), `octave`
    (an integer); C4 is 60. Raises "Note invalide : <step> « %1 » inconnu.", "Note invalide :
    <alter> « %1 ».", "Note invalide : <octave> « %1 »." or "Note hors de l'étendue MIDI
    (octave %1)." */
ReadPitch readPitch (const juce::XmlElement& pitch);

/** Takes the first time signature (later ones, even malformed, are ignored): beats may add
    pieces ("3+2"); both numbers above 0 and at most 1024, else "Chiffrage de mesure invalide :
    « %1 »."; an element lacking either text is passed over. Sets measureLength, beatsPerBar
    (rounded half to even, at least 1), the metre and metreSet. */
void readTimeSignature (const juce::XmlElement& time, ImportedScore& score);

/** The `tempo` attribute (20..400, while no tempo is set) and the jump attributes (segno,
    coda, dacapo, dalsegno, tocoda, fine, unless "no"). */
void readSound (const juce::XmlElement& sound, ImportedScore& score);

/** Its `sound` child, segno and coda marks, and a metronome (beat unit x per-minute, taken
    only from 20 to 400 while no tempo is set). Rehearsal marks are placed by the part. */
void readDirection (const juce::XmlElement& direction, ImportedScore& score);

/** The chord symbol of a `harmony` element: root, suffix (the kind's `text` attribute when
    present, else the kind's usual suffix), its degrees as notation programs show them
    (HarmonyDegrees.h: "Bb7b9", "C7no3") and "/bass"; "N.C." for kind "none"; empty without a
    root. In a transposing part, root and bass as they sound. */
juce::String readHarmony (const juce::XmlElement& harmony, const Transposition& transposition = {});

/** A step letter A..G with its alteration rounded and limited to -2..2 written as "#" or "b",
    moved by the transposition; empty for any other step. */
juce::String harmonyStepText (const juce::String& step, const juce::String& alter,
                              const Transposition& transposition = {});

/** The suffix of a MusicXML chord kind ("minor-seventh" gives "m7"); empty for "major" and
    for unknown kinds. */
juce::String chordSymbolForKind (const juce::String& kind);

/** The MusicXML chord kind whose suffix is exactly `suffix` ("m7" gives "minor-seventh", the
    empty suffix "major"); empty when no kind has it. */
juce::String kindForChordSymbol (const juce::String& suffix);

/** Every run of digits is one number, at most 1000; anything else separates ("1, 2" and
    "1-3" both give two numbers). */
std::set<int32_t> parseEndingNumbers (const juce::String& text);

/** One `part`: its measures, staves, notes, marks, repeats and endings. Counts measures and
    notes in the score (ImportedScore.h limits). */
ImportedPart readMusicXmlPart (const juce::XmlElement& part, ImportedScore& score);
} // namespace mv::score
