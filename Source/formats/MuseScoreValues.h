#pragma once

/** The small values of a MuseScore document, shared by its version 2 and version 3+ readings
    (MuseScoreReader.h): note values, tuplet ratios, fractions of a whole note, volta ending
    lists, and the two kinds of text mark the import keeps.

    Every refusal raises ParseFailure with a translated message. No state; any thread (the
    note-value table is built once, on first use, thread-safely). */

#include "ImportedScore.h"
#include "Transposition.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace mv::score
{
/** The undotted length in beats of the element's `durationType` ("quarter" 1, "eighth" 0.5,
    "longa" 16 ... "1024th"), times 2 - 0.5^dots for its `dots` (0 to 4). Raises "Durée
    MuseScore inconnue : « %1 »." for any other name (an empty one too) and "Nombre de points
    invalide : %1" for a `dots` text outside 0..4. */
double readDurationType (const juce::XmlElement& chordOrRest);

/** normalNotes / actualNotes of a `Tuplet` (a triplet gives 2/3); both must be integers above
    0, else "N-olet MuseScore invalide.". */
double readTupletRatio (const juce::XmlElement& tuplet);

/** "n/d" (integers, d above 0, white space around allowed) in beats: n x 4 / d, so "3/4" is 3
    beats and "-1/8" is -0.5. False for anything else, a text without "/" included. */
bool parseFraction (const juce::String& text, double& beats);

/** The ending numbers of a volta: the text cut at commas and spaces, each piece that is an
    integer from 1 to 99 one number; other pieces are passed over ("1, 2" gives 1 and 2). */
std::set<int32_t> parseVoltaEndings (const juce::String& text);

/** The note name of a tonal pitch class (-1 to 33, 14 is C): "C", "Bb", "F#", "Ebb"; empty
    for any other text. A class written on a transposing staff is named as it sounds: its
    letter moved by the interval's steps, its alteration the one that reaches the sounding
    pitch (kept within a double flat and a double sharp). */
juce::String tonalPitchClassName (const juce::String& text, const Transposition& transposition = {});

/** A `Harmony` as a chord symbol or a `RehearsalMark` (its `text` as a rehearsal mark) at
    `position` beats in the measure (0 when negative). A harmony with a `root` tonal pitch
    class is its root, its `name` (the quality, "m7", "7b9", or nothing) and "/" and its `base`
    when it has one ("Ab/Bb"); without a root, its `name` as written ("N.C."). Root and bass
    are stored as the staff is written: `transposition` (the part's, none for a score saved at
    concert pitch) names them as they sound. Empty texts, other elements and marks past 100,000
    in one measure are passed over. */
void readMuseScoreMark (const juce::XmlElement& element, double position, ImportedMeasure& measure,
                        const Transposition& transposition = {});
} // namespace mv::score
