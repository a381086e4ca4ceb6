/*
 * Feeds short lines of notation to the compact line parser and compares the resulting notes, or
 * the exact refusal text, with values worked out by hand. Each test goes through read(), which
 * builds a fresh parser for one line, so no duration, dynamic or open tie passes from one call to
 * the next. Accepted lines are judged by start and length in ticks, refused ones by message and
 * column. Times are whole ticks, with 6720 to a quarter note.
 */
#include "song/luam/CompactLines.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace luamtest;

namespace
{
// Bar lines of 4/4 for a line placed at `offset` ticks from the start of the piece.
CompactLineParser::BarLineTest barsOf44 (int64_t offset = 0)
{
    // A 4/4 bar is 4 x 6720 = 26880 ticks. The parser asks in ticks from the start of its own
    // line, so the offset is added before the division.
    return [offset] (int64_t t) { return (offset + t) % 26880 == 0; };
}

// With no bar test given, a "|" is accepted at any time; lines that check bar placement must pass
// one.
LuamBlock read (const std::string& line, CompactLineParser::BarLineTest bars = nullptr, int velocity = 80)
{
    return CompactLineParser (line, velocity, std::move (bars)).parse();
}

std::vector<int64_t> starts (const LuamBlock& block)
{
    std::vector<int64_t> result;
    for (const auto& note : block.notes)
        result.push_back (note.start);
    return result;
}

std::vector<int64_t> lengths (const LuamBlock& block)
{
    std::vector<int64_t> result;
    for (const auto& note : block.notes)
        result.push_back (note.length);
    return result;
}

// The column counts from 1 and is where reading stopped, often one past the faulty element: an
// unclosed "[C4 E4" has six characters and fails at 7.
std::string failure (const std::string& message, int column)
{
    return "notes : " + message + " (car. " + std::to_string (column) + ")";
}

TEST (LuamCompactLines, DurationsCarryOver)
{
    // E4 has no duration of its own and inherits the eighth from D4, so the starts advance by
    // 6720, 3360 and 3360.
    const auto block = read ("C4 D4/8 E4 F4/4");
    EXPECT_EQ (lengths (block), (std::vector<int64_t>{ 6720, 3360, 3360, 6720 }));
    EXPECT_EQ (starts (block), (std::vector<int64_t>{ 0, 6720, 10080, 13440 }));
    EXPECT_EQ (block.length, 20160);

    // Dots apply before the triplet's two thirds: "2.t" is 13440 x 3/2 x 2/3 = 13440. A
    // sixty-fourth is 420 ticks, and three dots give 787.5, which is cut to 787. "60/8" shows a
    // pitch written as a number.
    const std::pair<const char*, int64_t> single[] = {
        { "C4/4.", 10080 }, { "C4/4..", 11760 }, { "C4/64...", 787 }, { "C4/4t", 4480 },
        { "C4/8t", 2240 },  { "C4/1", 26880 },   { "60/8", 3360 },    { "C4/2.t", 13440 },
    };
    for (const auto& [line, length] : single)
        EXPECT_EQ (read (line).notes.at (0).length, length) << line;
}

TEST (LuamCompactLines, Ties)
{
    struct Case
    {
        const char* line;
        std::vector<int64_t> lengths;
    };
    // A tie joins only the same pitch in the very next element; a rest or another pitch in between
    // leaves separate notes. Staccato halves the joined length: 6720 + 6720 becomes 6720 when the
    // mark is on the last element.
    const Case cases[] = {
        { "C4~ C4", { 13440 } },
        { "C4~' C4", { 13440 } }, // the factor of the last element counts
        { "C4~ C4'", { 6720 } },
        { "C4~ r C4", { 6720, 6720 } },
        { "C4~ D4 C4", { 6720, 6720, 6720 } },
        { "C4~ mf C4", { 13440 } }, // dynamic words do not break a tie
        { "C4~ (3:2 C4/8) ", { 6720 + 2240 } },
    };
    for (const auto& row : cases)
        EXPECT_EQ (lengths (read (row.line)), row.lengths) << row.line;

    // [C4 E4]~ [C4 G4]: C4 lasts two quarters, E4 one, G4 starts at the second quarter.
    const auto chord = read ("[C4 E4]~ [C4 G4]");
    ASSERT_EQ (chord.notes.size(), 3u);
    EXPECT_EQ (std::tie (chord.notes[0].pitch, chord.notes[0].length), std::make_tuple (60, int64_t (13440)));
    EXPECT_EQ (std::tie (chord.notes[1].pitch, chord.notes[1].length), std::make_tuple (64, int64_t (6720)));
    EXPECT_EQ (std::tie (chord.notes[2].pitch, chord.notes[2].start), std::make_tuple (67, int64_t (6720)));

    // A whole note tied over a bar line, at 1:1 in 4/4.
    EXPECT_EQ (lengths (read ("C4/1~ | C4", barsOf44())), (std::vector<int64_t>{ 53760 }));
}

TEST (LuamCompactLines, Tuplets)
{
    const auto triplet = read ("(3:2 C4/8 D4 E4)");
    EXPECT_EQ (starts (triplet), (std::vector<int64_t>{ 0, 2240, 4480 }));
    EXPECT_EQ (lengths (triplet), (std::vector<int64_t>{ 2240, 2240, 2240 }));
    EXPECT_EQ (triplet.length, 6720);

    // A sixteenth is 1680 ticks, and five in the time of four last 1680 x 4/5 = 1344 each.
    EXPECT_EQ (lengths (read ("(5:4 C4/16 D4 E4 F4 G4)")), (std::vector<int64_t> (5, 1344)));

    // Nested: a triplet inside a triplet, then a note after both (G4 keeps the eighth).
    const auto nested = read ("(3:2 C4/4 (3:2 D4/8 E4 F4) G4) A4");
    // An inner eighth lasts 3360 x 2/3 x 2/3 = 1493.33 ticks. Starts are rounded from the exact
    // position, giving 5973 and 7467, so no error builds up and G4 falls exactly on 8960.
    EXPECT_EQ (starts (nested), (std::vector<int64_t>{ 0, 4480, 5973, 7467, 8960, 11200 }));

    // Halves round up when a tuplet's time is mapped: 2361 ticks in (2:1) take 1180.5.
    EXPECT_EQ (read ("(2:1 r/64... r r) C4").notes.at (0).start, 1181);

    std::string eight, nine;
    for (int i = 0; i < 8; ++i)
        eight += "(3:2 ";
    eight += "C4" + std::string (8, ')');
    nine = "(3:2 " + eight + ")";
    EXPECT_EQ (read (eight).notes.size(), 1u);
    // Each opening takes five characters, so the ninth ends its ratio just before column 45.
    EXPECT_EQ (failureOf ([&] { read (nine); }), failure ("n-olets imbriqués sur plus de 8 niveaux", 45));
}

TEST (LuamCompactLines, ArticulationsAndVelocities)
{
    // An "@" value replaces the current dynamic for one note only: C4_ is back at 49 after the
    // @100 before it. An accent lifts 100 to 120, and 120 stops at the ceiling of 127. The last
    // two elements form one note, which keeps the velocity of the first.
    const auto block = read ("mf C4 p D4 C4>@120 C4^ C4'>@100 C4_ ff E4@3 C4/8.~'>@100 C4>");
    std::vector<int> velocities;
    for (const auto& note : block.notes)
        velocities.push_back (note.velocity);
    EXPECT_EQ (velocities, (std::vector<int>{ 80, 49, 127, 79, 120, 49, 3, 120 }));
    EXPECT_EQ (block.notes[3].length, 5040) << "marcato keeps three quarters";
    EXPECT_EQ (block.notes[4].length, 3360) << "staccato keeps half";
    EXPECT_EQ (block.notes[5].length, 6720) << "tenuto changes nothing";
    EXPECT_EQ (block.notes[7].length, 10080) << "tied to the next element, whose factor counts";

    // Written accidentals: the chord's later spelling of a pitch wins.
    const auto spelled = read ("[C#4 Db4 E4] Cb4 61");
    // Both spellings of pitch 61 remain as notes, so E4 is at index 2, and the first one takes the
    // flat (-1) of the second. A pitch given as a number carries no accidental.
    EXPECT_EQ (spelled.notes[0].accidental, -1);
    EXPECT_EQ (spelled.notes[2].accidental, 0);
    EXPECT_EQ (spelled.notes[3].accidental, -1);
    EXPECT_EQ (spelled.notes[4].accidental, 0);
}

TEST (LuamCompactLines, BarChecks)
{
    EXPECT_EQ (read ("| C4 C4 C4 C4 |", barsOf44()).notes.size(), 4u);
    // Three quarters end at 20160, and 6720 + 20160 = 26880 is a bar line; without the offset the
    // same line is refused below.
    EXPECT_EQ (read ("C4 C4 C4 |", barsOf44 (6720)).notes.size(), 3u) << "written at 1:2";
    EXPECT_EQ (read ("C4 C4 C4 |").notes.size(), 3u) << "no test, no check";
    EXPECT_EQ (
        failureOf ([] { read ("C4 C4 C4 |", barsOf44()); }),
        failure ("barre de mesure à 20160 tics du début du bloc : ne tombe pas sur une barre du morceau "
                 "(mesure incomplète)",
                 10));
}

TEST (LuamCompactLines, Refusals)
{
    // Numbers are checked as written, not just by value: "0064" and "0100" are refused for their
    // leading zeros, and a seven-digit count gets the same message as zero.
    const std::pair<const char*, std::string> cases[] = {
        { "[C4 E4", failure ("accord non fermé", 7) },
        { "[]", failure ("accord vide", 3) },
        { "[C4 x]", failure ("hauteur \"x\" invalide", 6) },
        { "[C4 ~]", failure ("accord : hauteur attendue", 5) },
        { "C4)", failure ("\")\" inattendue", 3) },
        { "(3:2 C4", failure ("n-olet non fermé", 8) },
        { "(3:2 C4 | D4)", failure ("barre de mesure dans un n-olet", 9) },
        { "(3 C4)", failure ("n-olet : (n:m attendu", 3) },
        { "(0:2 C4)", failure ("n-olet : nombres >= 1 attendus", 5) },
        { "(:2 C4)", failure ("n-olet : nombres >= 1 attendus", 4) },
        { "(1234567:2 C4)", failure ("n-olet : nombres >= 1 attendus", 11) },
        { "(1000:2 C4)", failure ("n-olet : 999 au plus pour n et pour m", 8) },
        { "C4'~", failure ("caractère \"~\" inattendu", 4) },
        { "r'", failure ("caractère \"'\" inattendu", 2) },
        { "mf/4", failure ("caractère \"/\" inattendu", 3) },
        { "c4", failure ("élément \"c4\" inconnu (hauteur, r, nuance, [accord], (n-olet), |)", 3) },
        { "128", failure ("élément \"128\" inconnu (hauteur, r, nuance, [accord], (n-olet), |)", 4) },
        { "C4/3", failure ("durée \"3\" : 1, 2, 4, 8, 16, 32 ou 64 attendu", 5) },
        { "C4/0064", failure ("durée \"0064\" : 1, 2, 4, 8, 16, 32 ou 64 attendu", 8) },
        { "C4/", failure ("durée \"\" : 1, 2, 4, 8, 16, 32 ou 64 attendu", 4) },
        { "C4@128", failure ("vélocité @ : 1 à 127 attendu", 7) },
        { "C4@0", failure ("vélocité @ : 1 à 127 attendu", 5) },
        { "C4@", failure ("vélocité @ : 1 à 127 attendu", 4) },
        { "C4@0100", failure ("vélocité @ : 1 à 127 attendu", 8) },
    };
    for (const auto& [line, message] : cases)
        EXPECT_EQ (failureOf ([&] { read (line); }), message) << line;
}

TEST (LuamCompactLines, HostileLinesFailFast)
{
    const std::string tooLong = "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures).";

    // 20,000 whole bars fit; one more tick does not.
    std::string rests;
    for (int i = 0; i < 20000; ++i)
        rests += "r/1 ";
    // 20,000 x 26880 = 537,600,000 ticks, exactly the limit of 80,000 quarters.
    EXPECT_EQ (read (rests).length, 537600000);
    EXPECT_EQ (failureOf ([&] { read (rests + "C4/64"); }), failure (tooLong, (int) rests.size() + 6));

    // Tuplets that stretch time by 999 per level would overflow 64 bits without the wide ticks.
    std::string stretched;
    for (int i = 0; i < 8; ++i)
        stretched += "(1:999 ";
    stretched += "C4/1" + std::string (8, ')');
    // Eight openings of seven characters and "C4/1" make 60, so the refusal comes right after the
    // note, before any closing parenthesis.
    EXPECT_EQ (failureOf ([&] { read (stretched); }), failure (tooLong, 61));

    std::string many;
    for (int i = 0; i < 100001; ++i)
        many += "C4/64 ";
    // 100,001 notes of 420 ticks stay far below the length limit, so the note count is what stops
    // the line, at the end of the last note.
    EXPECT_EQ (failureOf ([&] { read (many); }), failure ("trop de notes", (int) many.size()));
}
} // namespace
