/*
 * Turns single MuseScore elements and texts into lengths in beats, ratios, number sets, note names
 * and marks. The only data the functions share is a constant note-value table, so they can be
 * called in any order. Note values and tuplets stop the import through fail when they cannot be
 * read, whereas fractions, endings and pitch classes answer a bad text with false, fewer numbers
 * or an empty name and let the caller go on. readMuseScoreMark depends on that last answer: an
 * empty root name tells it to keep the harmony's own text.
 */
#include "MuseScoreValues.h"

#include "ParseFailure.h"
#include "ScoreNumbers.h"
#include "Transposition.h"
#include "XmlLookup.h"
#include "i18n/Translation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace mv::score
{
namespace
{
constexpr size_t maxMarksPerMeasure = 100000;

// Every length is a power of two, so it is exact in double, and so is its product with the dot
// factor. Keys are matched with their case.
const std::map<juce::String, double>& durationTable()
{
    // Built once on first use; the initialisation of a function-local static is thread-safe.
    static const std::map<juce::String, double> table{
        { "longa", 16.0 },        { "breve", 8.0 },     { "whole", 4.0 },      { "half", 2.0 },
        { "quarter", 1.0 },       { "eighth", 0.5 },    { "16th", 0.25 },      { "32nd", 0.125 },
        { "64th", 0.0625 },       { "128th", 0.03125 }, { "256th", 0.015625 }, { "512th", 0.0078125 },
        { "1024th", 0.00390625 },
    };
    return table;
}
} // namespace

double readDurationType (const juce::XmlElement& chordOrRest)
{
    const auto name = childText (chordOrRest, "durationType");
    const auto& table = durationTable();
    const auto found = table.find (name);
    if (found == table.end())
        fail (i18n::translateWithArgs ("Durée MuseScore inconnue : « %1 ».", { name }));

    int32_t dots = 0;
    // A missing element means no dots, but one that is present must hold a valid count.
    if (firstChildNamed (chordOrRest, "dots") != nullptr)
    {
        const auto text = childText (chordOrRest, "dots");
        if (!parseInteger (text, dots) || dots < 0 || dots > 4)
            fail (i18n::translateWithArgs ("Nombre de points invalide : %1", { text }));
    }
    // Each dot adds half of what the one before added: a half note with two dots is 2 x (2 - 0.25)
    // = 3.5 beats. Without dots the factor is 2 - 1 = 1.
    return found->second * (2.0 - std::pow (0.5, dots));
}

double readTupletRatio (const juce::XmlElement& tuplet)
{
    int32_t normal = 0, actual = 0;
    if (!parseInteger (childText (tuplet, "normalNotes"), normal) || normal <= 0
        || !parseInteger (childText (tuplet, "actualNotes"), actual) || actual <= 0)
        fail (tr ("N-olet MuseScore invalide."));
    // The casts come before the division: in integers, 2 / 3 would give 0.
    return (double) normal / (double) actual;
}

bool parseFraction (const juce::String& text, double& beats)
{
    const auto trimmed = text.trim();
    const auto slash = trimmed.indexOfChar ('/');
    if (slash < 0)
        return false;

    // No white space around the slash: "3 / 4" is not a fraction of the format.
    const auto top = trimmed.substring (0, slash), bottom = trimmed.substring (slash + 1);
    int32_t numerator = 0, denominator = 0;
    // On any refusal `beats` is left untouched, so a caller's default survives.
    if (top != top.trim() || bottom != bottom.trim() || !parseInteger (top, numerator)
        || !parseInteger (bottom, denominator) || denominator <= 0)
        return false;

    // Nine-digit numerators times 4 leave 32 bits: count in double.
    beats = (double) numerator * 4.0 / (double) denominator;
    return true;
}

std::set<int32_t> parseVoltaEndings (const juce::String& text)
{
    std::set<int32_t> endings;
    auto pieces = juce::StringArray::fromTokens (text, ", ", "");
    for (const auto& piece : pieces)
    {
        int32_t number = 0;
        // "1, 2" also yields an empty piece between the comma and the space; `number` starts at 0,
        // so such a piece cannot pass the range test. The set drops repeats.
        if (parseInteger (piece, number) && number >= 1 && number <= 99)
            endings.insert (number);
    }
    return endings;
}

juce::String tonalPitchClassName (const juce::String& text, const Transposition& transposition)
{
    int32_t tpc = 0;
    if (!parseInteger (text, tpc) || tpc < -1 || tpc > 33)
        return {};
    // Seven classes per alteration, in fifths from F; 13..19 are the naturals F..B.
    static constexpr std::array<int32_t, 7> stepOfFifth{ 3, 0, 4, 1, 5, 2, 6 }; // F C G D A E B
    // Adding 1 brings the lowest class, -1, to index 0. Class 12 gives 13: 13 % 7 = 6 is B and 13
    // / 7 - 2 = -1 is one flat, hence "Bb".
    auto step = stepOfFifth[(size_t) ((tpc + 1) % 7)];
    auto alteration = (tpc + 1) / 7 - 2;
    if (transposition != Transposition{})
    {
        soundingStep (step, alteration, transposition);
        // Only a transposed name needs this limit: classes -1 to 33 already give alterations from
        // -2 to 2.
        alteration = std::clamp (alteration, -2, 2);
    }
    return juce::String::charToString ("CDEFGAB"[step])
           + juce::String::repeatedString (alteration > 0 ? "#" : "b", std::abs (alteration));
}

void readMuseScoreMark (const juce::XmlElement& element, double position, ImportedMeasure& measure,
                        const Transposition& transposition)
{
    juce::String text;
    int32_t kind = SongMark::chordSymbol;
    if (isNamed (element, "Harmony"))
    {
        // The root and the bass are tonal pitch classes, stored as the staff is written; `name`
        // holds what follows the root, or the whole text of a symbol without a root ("N.C.").
        text = childText (element, "name");
        if (const auto root = tonalPitchClassName (childText (element, "root"), transposition);
            root.isNotEmpty())
        {
            text = root + text;
            // The bass is read only under a root. Root 14, name "m7" and base 12 give "Cm7/Bb"
            // when nothing is transposed.
            if (const auto bass = tonalPitchClassName (childText (element, "base"), transposition);
                bass.isNotEmpty())
                text << "/" << bass;
        }
    }
    else if (isNamed (element, "RehearsalMark"))
    {
        text = childText (element, "text");
        kind = SongMark::rehearsalMark;
    }

    if (text.isEmpty() || measure.marks.size() >= maxMarksPerMeasure)
        return;

    SongMark mark;
    mark.beat = position < 0.0 ? 0.0 : position;
    mark.text = text;
    mark.kind = kind;
    measure.marks.push_back (std::move (mark));
}
} // namespace mv::score
