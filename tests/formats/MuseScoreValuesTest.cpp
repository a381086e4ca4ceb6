/*
 * Feeds literal text and small XML snippets to the MuseScore value readers and compares what comes
 * back with tables of expected numbers, sets, marks and messages. A reader refuses bad input
 * either by returning false or by throwing ParseFailure, and failureOf turns the throw into a
 * plain string, so good and bad rows can share a loop. Lengths are in beats of a quarter note, so
 * a whole note is 4. The tests share no state and can run in any order.
 */
#include "formats/MuseScoreValues.h"
#include "formats/OctaveLines.h"
#include "formats/ParseFailure.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace mv;
using namespace mv::score;

namespace
{
// juce::parseXML gives a null pointer for text it cannot parse, and most callers dereference the
// result at once, so the snippets have to be well formed.
std::unique_ptr<juce::XmlElement> element (const juce::String& xml) { return juce::parseXML (xml); }

// Only ParseFailure is caught; another exception type goes on to the test framework. The closing
// text differs from an empty message, so a row that expects a message fails when nothing is
// thrown.
template <typename Fn>
juce::String failureOf (Fn&& work)
{
    try
    {
        work();
    }
    catch (const ParseFailure& failure)
    {
        return failure.message;
    }
    return "(no failure)";
}

TEST (MuseScoreValues, FractionsAreWholeNotesInBeats)
{
    // A fraction of a whole note is multiplied by 4: 3/4 gives 3 beats. The large row, 999999999 *
    // 4, is past the range of a 32-bit int. Spaces around the fraction are accepted but not inside
    // it, and the sign may only be on the numerator.
    const std::vector<std::pair<const char*, std::optional<double>>> rows{
        { "3/4", 3.0 },
        { " 1/8 ", 0.5 },
        { "-1/8", -0.5 },
        { "0/1", 0.0 },
        { "999999999/1", 3999999996.0 },
        { "4", std::nullopt },
        { "1/0", std::nullopt },
        { "1/-2", std::nullopt },
        { "a/4", std::nullopt },
        { "3 / 4", std::nullopt },
        { "", std::nullopt },
        { "1/2/3", std::nullopt },
        { "1.5/4", std::nullopt },
    };
    for (const auto& [text, expected] : rows)
    {
        SCOPED_TRACE (text);
        // No row expects this value, so a call that returns true without writing its result is
        // noticed.
        double beats = -123.0;
        EXPECT_EQ (parseFraction (text, beats), expected.has_value());
        if (expected)
        {
            EXPECT_DOUBLE_EQ (beats, *expected);
        }
    }
}

TEST (MuseScoreValues, VoltaEndingsKeepNumbersFromOneTo99)
{
    // An item that is not a whole number from 1 to 99 is dropped without spoiling the others:
    // "0,100,99,x" keeps 99, while "1." loses its only item.
    const std::vector<std::pair<const char*, std::set<int32_t>>> rows{
        { "1", { 1 } }, { "1, 2", { 1, 2 } }, { "1,2 3", { 1, 2, 3 } }, { "0,100,99,x", { 99 } },
        { "", {} },     { "1.", {} },         { "2,2", { 2 } },
    };
    for (const auto& [text, expected] : rows)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (parseVoltaEndings (text), expected);
    }
}

TEST (MuseScoreValues, DurationTypesWithDots)
{
    struct Row
    {
        const char* xml;
        double beats;      // when error is empty
        const char* error; // UTF-8
    };
    // Each dot adds half of what the one before added, so a quarter with two dots is 1 + 0.5 +
    // 0.25 = 1.75. Four dots are accepted and five refused. An empty dots element is an error,
    // though a missing one means none, and type names are case-sensitive.
    const std::vector<Row> rows{
        { "<Chord><durationType>quarter</durationType></Chord>", 1.0, "" },
        { "<Chord><dots>2</dots><durationType>quarter</durationType></Chord>", 1.75, "" },
        { "<Rest><durationType>whole</durationType><dots>1</dots></Rest>", 6.0, "" },
        { "<Chord><durationType>longa</durationType></Chord>", 16.0, "" },
        { "<Chord><durationType>1024th</durationType><dots>4</dots></Chord>", 0.00390625 * 1.9375, "" },
        { "<Chord><dots>5</dots><durationType>quarter</durationType></Chord>", 0,
          "Nombre de points invalide : 5" },
        { "<Chord><dots>-1</dots><durationType>quarter</durationType></Chord>", 0,
          "Nombre de points invalide : -1" },
        { "<Chord><dots/><durationType>quarter</durationType></Chord>", 0, "Nombre de points invalide : " },
        { "<Chord><durationType>crotchet</durationType></Chord>", 0,
          "Durée MuseScore inconnue : « crotchet »." },
        { "<Chord><durationType>Quarter</durationType></Chord>", 0,
          "Durée MuseScore inconnue : « Quarter »." },
        { "<Chord/>", 0, "Durée MuseScore inconnue : «  »." },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.xml);
        const auto xml = element (row.xml);
        ASSERT_NE (xml, nullptr);
        double beats = -1.0;
        const auto failure = failureOf ([&] { beats = readDurationType (*xml); });
        // When the call throws, beats keeps its -1, and the caught message is printed beside the
        // failed comparison.
        if (*row.error == 0)
        {
            EXPECT_DOUBLE_EQ (beats, row.beats) << failure;
        }
        else
        {
            EXPECT_EQ (failure, utf8 (row.error));
        }
    }
}

TEST (MuseScoreValues, TupletRatiosNeedTwoPositiveCounts)
{
    // Three notes take the time of two, so each written length is multiplied by 2/3.
    const auto triplet =
        element ("<Tuplet><normalNotes>2</normalNotes><actualNotes>3</actualNotes></Tuplet>");
    EXPECT_DOUBLE_EQ (readTupletRatio (*triplet), 2.0 / 3.0);

    for (const auto* bad : { "<Tuplet><normalNotes>0</normalNotes><actualNotes>3</actualNotes></Tuplet>",
                             "<Tuplet><normalNotes>2</normalNotes></Tuplet>",
                             "<Tuplet><normalNotes>2</normalNotes><actualNotes>1.5</actualNotes></Tuplet>" })
    {
        SCOPED_TRACE (bad);
        const auto xml = element (bad);
        EXPECT_EQ (failureOf ([&] { readTupletRatio (*xml); }), "N-olet MuseScore invalide.");
    }
}

// One step of the pitch number is a fifth: 12 is two fifths below C, so Bb, and 21 is 14 + 7, so
// C#. 34 lies just past B## at 33; without a valid root the bass is dropped too and the name
// stands alone.
TEST (MuseScoreValues, MarksBuildTheWholeChordSymbol)
{
    // Root and bass are tonal pitch classes (14 is C, each step of 7 one alteration further);
    // `name` is what follows the root.
    const std::pair<const char*, const char*> harmonies[] = {
        { "<Harmony><root>14</root><name>m7</name></Harmony>", "Cm7" },
        { "<Harmony><root>13</root><name>mi7b5</name></Harmony>", "Fmi7b5" },
        { "<Harmony><root>12</root><name>7b9</name></Harmony>", "Bb7b9" },
        { "<Harmony><root>11</root><name>ma7</name></Harmony>", "Ebma7" },
        { "<Harmony><root>10</root><base>12</base></Harmony>", "Ab/Bb" },
        { "<Harmony><root>21</root><name>m</name><base>16</base></Harmony>", "C#m/D" },
        { "<Harmony><root>-1</root><base>33</base></Harmony>", "Fbb/B##" },
        { "<Harmony><name>N.C.</name></Harmony>", "N.C." },
        { "<Harmony><root>34</root><name>Xy</name><base>12</base></Harmony>", "Xy" }, // no valid root
    };
    for (const auto& [xml, symbol] : harmonies)
    {
        ImportedMeasure measure;
        readMuseScoreMark (*element (xml), 1.5, measure);
        ASSERT_EQ (measure.marks.size(), 1u) << xml;
        EXPECT_EQ (measure.marks[0], (SongMark{ 1.5, symbol, SongMark::chordSymbol })) << xml;
    }

    // Three elements go into one measure but only the first leaves a mark: its text is trimmed and
    // its position of -0.5 is raised to 0. A harmony with nothing to show and a staff text add
    // none.
    ImportedMeasure measure;
    readMuseScoreMark (*element ("<RehearsalMark><text> A </text></RehearsalMark>"), -0.5, measure);
    readMuseScoreMark (*element ("<Harmony><name></name></Harmony>"), 2.0, measure);
    readMuseScoreMark (*element ("<StaffText><text>dolce</text></StaffText>"), 2.0, measure);
    ASSERT_EQ (measure.marks.size(), 1u);
    EXPECT_EQ (measure.marks[0], (SongMark{ 0.0, "A", SongMark::rehearsalMark }));
}
TEST (MuseScoreValues, OttavaSubtypesShiftByOctaves)
{
    // Shifts are in semitones, 12 to the octave. Bare numbers are read as well as names, with
    // outer spaces ignored; an unknown or differently cased subtype shifts by 0 instead of
    // failing.
    const std::pair<const char*, int> subtypes[] = {
        { "8va", 12 },  { "8va alta", 12 },  { "8vb", -12 },  { "8va bassa", -12 },
        { "15ma", 24 }, { "15ma alta", 24 }, { "15mb", -24 }, { "15ma bassa", -24 },
        { "22ma", 36 }, { "22mb", -36 },     { " 2 ", 24 },   { "5", -36 },
        { "6", 0 },     { "8VA", 0 },        { "", 0 },
    };
    for (const auto& [subtype, shift] : subtypes)
        EXPECT_EQ (ottavaShift (subtype), shift) << subtype;
}
} // namespace
