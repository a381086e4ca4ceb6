/*
 * Checks the parsers beneath the Luam reader: positions and durations to ticks, note words to
 * numbers, and tables of exact notes to blocks. Tables of cases pair a written form with the value
 * it yields or with the complete message it is refused with. Ticks are counted at 6720 to the
 * quarter note, and bars are measured against a list of metres that the tests build themselves.
 */
#include "song/luam/Positions.h"
#include "TestSupport.h"
#include "song/luam/ExactLines.h"
#include "song/luam/NoteWords.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace luamtest;

namespace
{
const std::string tooLong = "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures).";

// Builds a text value with a line number, which position and duration messages quote; the expected
// messages below rely on the default of 4.
LuamValue text (const std::string& t, int line = 4)
{
    LuamValue v;
    v.kind = LuamValue::Kind::text;
    v.text = t;
    v.line = line;
    return v;
}

// Changes the first metre of the default list. The tick lengths have to follow the fraction: for
// 6/8 a beat is 26880 / 8 = 3360 ticks and a bar 6 × 3360 = 20160.
MetreList metre (int numerator, int denominator)
{
    auto list = defaultMetreList();
    list[0].numerator = numerator;
    list[0].denominator = denominator;
    list[0].beatTicks = 26880 / denominator;
    list[0].barTicks = numerator * list[0].beatTicks;
    return list;
}

struct PositionCase
{
    const char* text;
    int numerator;
    int denominator;
    int64_t tick;             // when accepted
    std::string failure = {}; // when refused
};

// Has to stand above the table that copies it: globals of one source file are initialised in the
// order they are written.
const std::string badPosition =
    atLine (4, "notes : position invalide, \"mesure:temps\", \"mesure:temps:tic\" ou \"@noires\" attendu");

// The limit itself is accepted: bar 20001 of 4/4 starts at 20000 × 26880 = 537,600,000 ticks,
// which is 80,000 × 6720, and one tick more is too long. A bar number of twelve digits still
// reaches that length check, while thirteen digits count as a malformed position. "2:3:1680" is
// 26880 + 2 × 6720 + 1680 = 42000.
const PositionCase positionCases[] = {
    { "1:1", 4, 4, 0 },
    { "2:1", 4, 4, 26880 },
    { "2:3:1680", 4, 4, 42000 },
    { "1:4", 6, 8, 10080 },
    { "@0", 4, 4, 0 },
    { "@4.5", 4, 4, 30240 },
    { "@0.5", 4, 4, 3360 },
    { "@ 1", 4, 4, 6720 },
    { "@80000", 4, 4, 537600000 },
    { "20001:1", 4, 4, 537600000 },
    { "1:5", 4, 4, 0, atLine (4, "position invalide : le temps 5 n'existe pas dans cette mesure (1 à 4)") },
    { "1:1:6720", 4, 4, 0, atLine (4, "position invalide : le tic doit être de 0 à 6719") },
    { "20001:1:1", 4, 4, 0, atLine (4, tooLong) },
    { "999999999999:1", 4, 4, 0, atLine (4, tooLong) },
    { "@80000.5", 4, 4, 0, atLine (4, tooLong) },
    { "@inf", 4, 4, 0, atLine (4, tooLong) },
    { "0:1", 4, 4, 0, badPosition },
    { "1:0", 4, 4, 0, badPosition },
    { "1", 4, 4, 0, badPosition },
    { "1:1:0:0", 4, 4, 0, badPosition },
    { "a:1", 4, 4, 0, badPosition },
    { "1:-1", 4, 4, 0, badPosition },
    { "1::1", 4, 4, 0, badPosition },
    { "1:1 ", 4, 4, 0, badPosition },
    { "1234567890123:1", 4, 4, 0, badPosition },
    { "@-1", 4, 4, 0, badPosition },
    { "@", 4, 4, 0, badPosition },
    { "@1x", 4, 4, 0, badPosition },
    { "@1 ", 4, 4, 0, badPosition },
    { "@nan", 4, 4, 0, badPosition },
};

TEST (LuamPositions, PositionsInTicks)
{
    for (const auto& row : positionCases)
    {
        const auto metres = metre (row.numerator, row.denominator);
        // No accepted position gives -1, so a refusal where a tick is expected shows up in the
        // comparison.
        int64_t tick = -1;
        const auto failure = failureOf ([&] { tick = parseLuamPosition (text (row.text), metres, "notes"); });
        if (row.failure.empty())
            EXPECT_EQ (tick, row.tick) << row.text;
        else
            EXPECT_EQ (failure, row.failure) << row.text;
    }

    // A position has to be text; a number value is refused as malformed.
    LuamValue number;
    number.kind = LuamValue::Kind::number;
    number.line = 4;
    EXPECT_EQ (failureOf ([&] { parseLuamPosition (number, metre (4, 4), "notes"); }), badPosition);
}

TEST (LuamPositions, BarsCountInTheMetreInForce)
{
    // 6/8 from bar 1, 3/4 from bar 3 (tick 40,320).
    auto metres = metre (6, 8);
    // Two 6/8 bars of 20160 ticks put the change at 40320, and the last two numbers are the new
    // metre's beat and bar in ticks.
    metres.push_back ({ 40320, 3, 3, 4, 6720, 20160 });
    EXPECT_EQ (parseLuamPosition (text ("2:6"), metres, "notes"), 20160 + 5 * 3360);
    EXPECT_EQ (parseLuamPosition (text ("4:3"), metres, "notes"), 40320 + 20160 + 2 * 6720);
    EXPECT_EQ (failureOf ([&] { parseLuamPosition (text ("3:4"), metres, "notes"); }),
               atLine (4, "position invalide : le temps 4 n'existe pas dans cette mesure (1 à 3)"));
    // A change takes effect on its own tick: 40319 is still 6/8, 40320 already 3/4.
    EXPECT_EQ (metreAtTick (metres, 40319).numerator, 6);
    EXPECT_EQ (metreAtTick (metres, 40320).numerator, 3);
}

struct DurationCase
{
    const char* text;
    int numerator;
    int64_t ticks;
    std::string failure = {};
};

const std::string badDuration =
    atLine (4, "notes : durée invalide (par exemple \"quarter\", \"dotted half\", "
               "\"2 bars\", \"3 beats\", \"1680 ticks\")");

const DurationCase durationCases[] = {
    { "quarter", 4, 6720 },
    { "dotted quarter", 4, 10080 },
    { "double dotted quarter", 4, 11760 },
    { "dotted half", 4, 20160 },
    { "eighth triplet", 4, 2240 },
    { "  64th  ", 4, 420 },
    { "16th triplet", 4, 1120 },
    { "dotted 32nd", 4, 1260 },
    { "2 bars", 3, 40320 },
    { "3 beats", 4, 20160 },
    { "3beats", 4, 20160 },
    { "1680 ticks", 4, 1680 },
    { "0.5 ticks", 4, 1 },
    { "2.5 ticks", 4, 2 }, // halves to even
    { "0.25 beat", 4, 1680 },
    { "80000 beats", 4, 537600000 },
    { "80001 beats", 4, 0, atLine (4, tooLong) },
    { "500 ms", 4, 0, unsupported (4, "durée en temps réel (ms, s)") },
    { "2 s", 4, 0, unsupported (4, "durée en temps réel (ms, s)") },
    { "0 beats", 4, 0, badDuration },
    { "-1 beats", 4, 0, badDuration },
    { "3 beats now", 4, 0, badDuration },
    { "3", 4, 0, badDuration },
    { "3 minutes", 4, 0, badDuration },
    { "triplet quarter", 4, 0, badDuration },
    { "quarter triplet triplet", 4, 0, badDuration },
    { "dotted", 4, 0, badDuration },
    { "double quarter", 4, 0, badDuration },
    { "", 4, 0, badDuration },
    { "Quarter", 4, 0, badDuration },
};

TEST (LuamPositions, LongDurations)
{
    for (const auto& row : durationCases)
    {
        const auto metres = metre (row.numerator, 4);
        int64_t ticks = -1;
        const auto failure =
            failureOf ([&] { ticks = parseLongDuration (text (row.text), 0, metres, "notes"); });
        if (row.failure.empty())
            EXPECT_EQ (ticks, row.ticks) << row.text;
        else
            EXPECT_EQ (failure, row.failure) << row.text;
    }
}

TEST (LuamNoteWords, Pitches)
{
    // The accidental is kept beside the pitch because one pitch has several spellings: "B#3" and
    // "Dbb4" are both 60, with 1 and -2.
    const std::tuple<const char*, int, int> accepted[] = {
        { "C4", 60, 0 },   { "A0", 21, 0 },  { "C-1", 0, 0 },  { "G9", 127, 0 },
        { "Cb4", 59, -1 }, { "B#3", 60, 1 }, { "Cx4", 62, 2 }, { "Dbb4", 60, -2 },
        { "127", 127, 0 }, { "0", 0, 0 },    { "060", 60, 0 },
    };
    for (const auto& [written, pitch, accidental] : accepted)
    {
        const auto read = parseLuamPitch (written);
        ASSERT_TRUE (read.has_value()) << written;
        EXPECT_EQ (read->pitch, pitch) << written;
        EXPECT_EQ (read->accidental, accidental) << written;
    }

    // Note letters are upper case and an octave is required. A number has at most three digits, so
    // "060" passes and "0060" does not. "Cb-1" and "G#9" would land on -1 and 128, outside 0 to
    // 127.
    for (const char* refused :
         { "c4", "128", "0060", "C", "C44", "H4", "F#", "C10", "Cb-1", "G#9", "", "C#-2" })
        EXPECT_FALSE (parseLuamPitch (refused).has_value()) << refused;
}

TEST (LuamNoteWords, DynamicsHandsFingersFeet)
{
    // Unknown words give 0, which no dynamic uses; case matters, so "MF" is unknown.
    const std::pair<const char*, int> dynamics[] = { { "ppp", 16 }, { "pp", 33 },   { "p", 49 },
                                                     { "mp", 64 },  { "mf", 80 },   { "f", 96 },
                                                     { "ff", 112 }, { "fff", 127 }, { "ffff", 0 },
                                                     { "MF", 0 } };
    for (const auto& [word, velocity] : dynamics)
        EXPECT_EQ (dynamicVelocity (word), velocity) << word;

    // These numbers are one more than the hand stored in a song's notes, where right is 0, left 1
    // and pedal 2.
    EXPECT_EQ (parseHand (text ("right"), "notes"), 1);
    EXPECT_EQ (parseHand (text ("left"), "notes"), 2);
    EXPECT_EQ (parseHand (text ("pedal"), "notes"), 3);
    EXPECT_EQ (failureOf ([] { parseHand (text ("Right"), "notes"); }),
               atLine (4, "notes : hand doit valoir \"right\", \"left\" ou \"pedal\""));

    EXPECT_EQ (parseFingers (text ("1 - 3\t0 "), 9), (std::vector<int>{ 1, 0, 3, 0 }));
    // The first word is valid, so the message has to name the second. Its line is the 9 passed in,
    // not the value's own 4.
    for (const char* word : { "6", "11" })
        EXPECT_EQ (failureOf ([&] { parseFingers (text (std::string ("1 ") + word), 9); }),
                   atLine (9, std::string ("notes : fingers : mot « ") + word
                                  + " » invalide (1 à 5, 0 ou - attendu)"));
    EXPECT_EQ (failureOf ([] { parseFingers (LuamValue(), 9); }),
               atLine (9, "notes : fingers : texte attendu, par exemple \"3 3 4 5\""));

    EXPECT_EQ (parseFeet (text ("lt rt - lh rh 0"), 9), (std::vector<int>{ 3, 1, 0, 4, 2, 0 }));
    EXPECT_EQ (failureOf ([] { parseFeet (text ("lt x"), 9); }),
               atLine (9, "notes : feet : mot « x » invalide (rt, rh, lt, lh, 0 ou - attendu)"));
    EXPECT_EQ (failureOf ([] { parseFeet (LuamValue(), 9); }),
               atLine (9, "notes : feet : texte attendu, par exemple \"lt rt lt rt\""));
}

TEST (LuamNoteWords, KeyNames)
{
    // Sharps count as positive and flats as negative, and a minor key takes the signature of its
    // relative major, so "Cmin" gives -3 like E flat. The tonic's case is free, but a lone "m" is
    // minor and "M" major.
    const std::pair<const char*, int> keys[] = {
        { "C", 0 },     { "c", 0 },        { "Am", 0 },        { "A minor", 0 },   { "Ebm", -6 },
        { "Cmin", -3 }, { "C minor", -3 }, { "Bb minor", -5 }, { "F# major", 6 },  { "a minor", 0 },
        { " f# m", 3 }, { "C M", 0 },      { "D MAJOR", 2 },   { "Cb major", -7 }, { "C# major", 7 },
    };
    for (const auto& [name, fifths] : keys)
        EXPECT_EQ (parseLuamKeySignature (name), std::optional<int> (fifths)) << name;

    // "Fb major" and "G# major" would need 8 flats and 8 sharps, beyond the 7 a signature can
    // hold.
    for (const char* name : { "C mixolydian", "Fb major", "G# major", "H", "", "  ", "C mm" })
        EXPECT_FALSE (parseLuamKeySignature (name).has_value()) << name;
}

TEST (LuamExactLines, ReadsAndRefusesLines)
{
    // Gets a parsed table by writing it as the argument of a call f(...) and taking that
    // statement's first argument. 7 is the line quoted for faulty rows and 80 the velocity for
    // rows without one.
    const auto parse = [] (const std::string& table)
    { return parseExactLines (parseLuamText ("f(" + table + ")")[0].argumentGroups[0][0], 7, 80); };

    // Unknown keys are skipped, both in a row and beside the rows, and the velocity of 300 is
    // brought down to 127.
    const auto block =
        parse ("{ {0, 'C4', 6720, 90, 64, hand = 'left', finger = 2, foot = 'leftToe', other = 1},"
               "  {6720.5, 61.7, 3360}, {7.5, 'Db4', 2.5, 300}, ignored = 1 }");
    ASSERT_EQ (block.notes.size(), 3u);
    const auto& first = block.notes[0];
    EXPECT_EQ (std::tie (first.start, first.pitch, first.length, first.velocity, first.hand, first.finger,
                         first.foot),
               std::make_tuple (int64_t (0), 60, int64_t (6720), 90, 2, 2, 3));
    EXPECT_EQ (std::tie (block.notes[1].start, block.notes[1].pitch, block.notes[1].velocity),
               std::make_tuple (int64_t (6720), 61, 80))
        << "halves to even, fraction of a pitch cut";
    EXPECT_EQ (std::tie (block.notes[2].start, block.notes[2].length, block.notes[2].accidental,
                         block.notes[2].velocity),
               std::make_tuple (int64_t (8), int64_t (2), -1, 127));
    // The block lasts until its furthest note end: the second note runs from 6720 to 10080, the
    // third stops at 10.
    EXPECT_EQ (block.length, 6720 + 3360);

    const auto bad = [] (int k)
    {
        return atLine (7, "notes : ligne exacte " + std::to_string (k)
                              + " invalide ({ début, hauteur, durée [, vélocité [, relâchement]] })");
    };
    const std::pair<const char*, std::string> refused[] = {
        { "{ {0, 'C4'} }", bad (1) },
        { "{ {0, 60, 'quarter'} }", bad (1) },
        { "{ {0, 60, 1}, {-1, 60, 100} }", bad (2) },
        { "{ {0, 60, 0.4} }", bad (1) },
        { "{ {0, 60, 1, 2, 3, 4} }", bad (1) },
        { "{ {0, 128, 1} }", bad (1) },
        { "{ {0, 'c4', 1} }", bad (1) },
        { "{ {0, 60, 1, 'loud'} }", bad (1) },
        { "{ {-1e9, 60, 1} }", bad (1) },
        { "{ 'C4' }", bad (1) },
        { "{ {537600001, 60, 1} }", atLine (7, tooLong) },
        { "{ {0, 60, 1e10} }", atLine (7, tooLong) },
        { "{ {0, 60, 1, finger = 6} }",
          atLine (1, "notes : ligne exacte 1 : finger doit être un entier de 0 à 5 "
                     "(1 = pouce … 5 = auriculaire, 0 = inconnu)") },
        { "{ {0, 60, 1, finger = 1.5} }",
          atLine (1, "notes : ligne exacte 1 : finger doit être un entier de 0 à 5 "
                     "(1 = pouce … 5 = auriculaire, 0 = inconnu)") },
        { "{ {0, 60, 1, foot = 'toe'} }",
          atLine (1, "notes : ligne exacte 1 : foot doit valoir \"rightToe\", "
                     "\"rightHeel\", \"leftToe\" ou \"leftHeel\"") },
        { "{ {0, 60, 1, hand = 1} }",
          atLine (1, "notes : hand doit valoir \"right\", \"left\" ou \"pedal\"") },
    };
    for (const auto& [table, message] : refused)
        EXPECT_EQ (failureOf ([&] { parse (table); }), message) << table;

    EXPECT_EQ (parse ("{}").length, 0);
}
} // namespace
