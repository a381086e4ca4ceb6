/*
 * Checks restsForHand, which fills the silences of one hand with rest marks, bar by bar. Each
 * table row becomes a song: its notes go to hand 1, one extra note goes to another hand, and the
 * rests of hand 1 must equal the expected list in order. The last two tests use hand 0, the
 * default, for unusable notes and for the cap on the number of rests.
 */
#include "song/SongRests.h"

#include <gtest/gtest.h>

using namespace mv;

namespace mv
{
// Sits in mv beside RestMark so that GoogleTest finds it by argument-dependent lookup and prints
// readable rests on a failure.
void PrintTo (const RestMark& r, std::ostream* os)
{
    *os << "{ " << r.beat << ", " << r.length << ", hand " << r.hand << ", kind " << r.kind << " }";
}
} // namespace mv

namespace
{
struct RestsCase
{
    // Also becomes the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* what;
    int numerator, denominator;
    std::vector<std::pair<double, double>> notes; // (start, end) of the asked hand
    std::vector<RestMark> expected;
};

void PrintTo (const RestsCase& c, std::ostream* os) { *os << c.what; }

class Rests : public ::testing::TestWithParam<RestsCase>
{
};

constexpr auto whole = RestMark::wholeBar, half = RestMark::half, quarter = RestMark::quarter,
               eighth = RestMark::eighth, sixteenth = RestMark::sixteenth;
} // namespace

TEST_P (Rests, FillTheGapsOfTheHand)
{
    const auto& c = GetParam();
    Song song;
    // A numerator of 0 leaves the new song in its default 4/4.
    if (c.numerator > 0)
        song.setTimeSignature (c.numerator, c.denominator);
    for (auto [start, end] : c.notes)
    {
        SongNote n;
        n.start = start;
        n.length = end - start;
        n.hand = 1;
        song.notes.push_back (n);
    }
    // Notes of another hand never make or fill rests.
    SongNote other;
    other.start = 1.0;
    other.length = 0.5;
    song.notes.push_back (other);

    EXPECT_EQ (restsForHand (song, 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Song, Rests,
    ::testing::Values (
        RestsCase{ "noNotes", 0, 0, {}, {} },
        RestsCase{ "quartersWhereTheBeatIsOdd",
                   0,
                   0,
                   { { 0, 1 }, { 3, 4 } },
                   { { 1, 1, 1, quarter }, { 2, 1, 1, quarter } } },
        RestsCase{ "silentBarIsOneWholeBarRest", 0, 0, { { 0, 4 }, { 8, 12 } }, { { 4, 4, 1, whole } } },
        RestsCase{ "eighthThenHalf", 0, 0, { { 0, 1.5 } }, { { 1.5, 0.5, 1, eighth }, { 2, 2, 1, half } } },
        RestsCase{ "startsInItsBarAndFillsTheBarEnd",
                   0,
                   0,
                   { { 5, 5.25 } },
                   { { 4, 1, 1, quarter },
                     { 5.25, 0.25, 1, sixteenth },
                     { 5.5, 0.5, 1, eighth },
                     { 6, 2, 1, half } } },
        RestsCase{ "overlappingNotesMerge", 0, 0, { { 0, 2 }, { 1, 3 }, { 2.9999995, 4 } }, {} },
        RestsCase{ "offTheSixteenthGridDrawsNothing",
                   0,
                   0,
                   { { 0, 1.1 }, { 4, 5 } },
                   { { 5, 1, 1, quarter }, { 6, 2, 1, half } } },
        RestsCase{ "fiveEightBarsOfTwoAndAHalf",
                   5,
                   8,
                   { { 0, 0.5 }, { 5, 5.5 } },
                   { { 0.5, 0.5, 1, eighth },
                     { 1, 1, 1, quarter },
                     { 2, 0.5, 1, eighth },
                     { 2.5, 2.5, 1, whole },
                     { 5.5, 0.5, 1, eighth },
                     { 6, 1, 1, quarter },
                     { 7, 0.5, 1, eighth } } },
        RestsCase{ "gapLongerThanTheLimitGivesNothing", 0, 0, { { 0, 1 }, { 80002, 80003 } }, {} },
        RestsCase{ "farAwayNotesGiveNothing", 0, 0, { { 2e9, 2e9 + 1 } }, {} }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (Rests, ZeroLengthAndNonFiniteNotesAreIgnored)
{
    Song song;
    song.notes.resize (3);
    song.notes[0].length = 0.0;
    song.notes[1].start = std::numeric_limits<double>::infinity();
    song.notes[2].start = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (restsForHand (song, 0).empty());
}

TEST (Rests, TooManyRestsGiveNone)
{
    // 1/16 bars are a sixteenth long: a gap of 80,000 beats is 320,000 whole-bar rests, two
    // such gaps overflow the 500,000 rests a view accepts.
    Song song;
    song.setTimeSignature (1, 16);
    for (double start : { 0.0, 80000.0, 160000.0 })
    {
        SongNote n;
        n.start = start;
        n.length = 0.25;
        song.notes.push_back (n);
    }
    EXPECT_TRUE (restsForHand (song, 0).empty());

    // One gap is left, from 0.25 to 80000: 320,000 bars less the one filled by the first note.
    song.notes.pop_back();
    EXPECT_EQ (restsForHand (song, 0).size(), 320000u - 1u);
}
