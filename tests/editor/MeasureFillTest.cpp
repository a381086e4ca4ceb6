// The measure-fill check: too-full and incomplete bars per hand, and the status line's texts.

#include "editor/MeasureFill.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mv;
using namespace mv::editor;

namespace
{
SongNote note (double start, double length, int pitch = 60, int hand = 0)
{
    SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    return n;
}

Song song (int numerator, int denominator, std::vector<SongNote> notes)
{
    Song s;
    s.setTimeSignature (numerator, denominator);
    s.notes = std::move (notes);
    s.sort();
    return s;
}

std::string describe (const std::vector<MeasureIssue>& issues)
{
    std::string text;
    for (const auto& i : issues)
        text += "(" + std::to_string (i.bar) + " " + std::to_string (i.hand) + " " + std::to_string (i.kind)
                + " " + std::to_string (i.amount) + ")";
    return text;
}
} // namespace

TEST (MeasureFill, FindsTooFullAndIncompleteBarsPerHand)
{
    struct Case
    {
        const char* what;
        Song song;
        std::vector<MeasureIssue> expected;
    };
    const Case cases[] = {
        { "empty song", song (4, 4, {}), {} },
        { "a 3-beat note: the rest fills the bar", song (4, 4, { note (0, 3) }), {} },
        { "a full bar in each hand",
          song (4, 4, { note (0, 4), note (0, 2, 48, 1), note (2, 2, 50, 1) }),
          {} },
        { "overlap of 1 beat", song (4, 4, { note (0, 2), note (1, 3, 62) }), { { 0, 0, 1, 1.0 } } },
        { "a chord is no overlap",
          song (4, 4, { note (0, 4), note (0, 4, 64), note (0.0000005, 4, 67) }),
          {} },
        { "largest overlap of the bar",
          song (4, 4, { note (0, 2), note (1, 1, 62), note (1.5, 2.5, 64) }),
          { { 0, 0, 1, 1.0 } } },
        { "6/8: bars of 3 beats", song (6, 8, { note (0, 3.5), note (3, 3, 62) }), { { 1, 0, 1, 0.5 } } },
        // Off the sixteenth grid no rest can be written: the rest of the bar is missing.
        { "a triplet eighth alone", song (4, 4, { note (0, 1.0 / 3.0) }), { { 0, 0, 0, 11.0 / 3.0 } } },
        { "by bar then hand, incomplete before too full",
          song (4, 4, { note (4, 1.0 / 3.0), note (4.25, 1.0 / 12.0, 62), note (0, 1.0 / 3.0, 48, 1) }),
          { { 0, 1, 0, 11.0 / 3.0 }, { 1, 0, 0, 11.0 / 3.0 }, { 1, 0, 1, 1.0 / 12.0 } } },
        { "pedals after the hands",
          song (4, 4, { note (0, 2, 36, 2), note (1, 3, 38, 2), note (0, 2, 48, 1), note (1, 3, 50, 1) }),
          { { 0, 1, 1, 1.0 }, { 0, 2, 1, 1.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto found = measureFill (c.song);
        SCOPED_TRACE (describe (found));
        ASSERT_EQ (found.size(), c.expected.size());
        for (size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_EQ (found[i].bar, c.expected[i].bar);
            EXPECT_EQ (found[i].hand, c.expected[i].hand);
            EXPECT_EQ (found[i].kind, c.expected[i].kind);
            EXPECT_NEAR (found[i].amount, c.expected[i].amount, 1e-9);
        }
    }
}

TEST (MeasureFill, MessagesNameTheMissingLength)
{
    EXPECT_EQ (measureFillMessage ({ 0, 0, MeasureIssue::tooFull, 1.0 }), "Mesure 1 trop pleine");
    EXPECT_EQ (measureFillMessage ({ 11, 1, MeasureIssue::incomplete, 11.0 / 3.0 }),
               utf8 ("Mesure 12 incomplète (il manque 3.667 temps)"));
    EXPECT_EQ (measureFillMessage ({ 2, 0, MeasureIssue::incomplete, 1.5 }),
               utf8 ("Mesure 3 incomplète (il manque une noire pointée)"));

    const std::pair<double, const char*> lengths[] = {
        { 4.0, "une ronde" },          { 3.0, "une blanche pointée" },
        { 2.0, "une blanche" },        { 1.5000004, "une noire pointée" },
        { 1.0, "une noire" },          { 0.75, "une croche pointée" },
        { 0.5, "une croche" },         { 0.375, "une double croche pointée" },
        { 0.25, "une double croche" }, { 1.0 / 3.0, "0.333 temps" },
        { 2.5, "2.5 temps" },          { 5.0, "5 temps" },
        { 0.0626, "0.063 temps" },     { 1.0002, "1 temps" },
        { 12.125, "12.125 temps" },    { 0.0, "0 temps" },
    };
    for (const auto& [beats, text] : lengths)
        EXPECT_EQ (beatsText (beats), utf8 (text)) << beats;
}

TEST (MeasureFill, ASongOutOfOrderGivesTheSameFindings)
{
    auto ordered = song (4, 4, { note (0, 2), note (1, 3, 62), note (4, 1.0 / 3.0) });
    auto reversed = ordered;
    std::reverse (reversed.notes.begin(), reversed.notes.end());
    EXPECT_EQ (measureFill (reversed), measureFill (ordered));
    EXPECT_EQ (measureFill (ordered).size(), 2u);
}
