// The measure-fill check: too-full and incomplete bars per hand, and the status line's texts.

#include "editor/MeasureFill.h"
#include "i18n/Utf8.h"
#include "song/luam/Reader.h"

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

/** Five lines entering half a beat apart from `start`, all sounding until the end of the bar. */
std::vector<SongNote> fiveLines (double start)
{
    std::vector<SongNote> notes;
    for (int i = 0; i < 5; ++i)
        notes.push_back (note (start + 0.5 * i, 4.0 - 0.5 * i, 60 + 2 * i));
    return notes;
}

/** Five lines entering a quarter beat apart from `start`, all ending a tenth of a beat before
    the bar line, where no rest can be written. */
std::vector<SongNote> fiveShortLines (double start)
{
    std::vector<SongNote> notes;
    for (int i = 0; i < 5; ++i)
        notes.push_back (note (start + 0.25 * i, 3.9 - 0.25 * i, 60 + 2 * i));
    return notes;
}

std::vector<SongNote> withLeftTriplet (std::vector<SongNote> notes)
{
    notes.push_back (note (0, 1.0 / 3.0, 48, 1));
    return notes;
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
    // The left hand of a slow waltz: the bass held through the bar, a chord on the second beat.
    const std::vector<SongNote> bassUnderChord = { note (0, 3, 43, 1), note (1, 2, 59, 1), note (1, 2, 62, 1),
                                                   note (1, 2, 66, 1) };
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
        // A note that starts under a sounding one is a second voice, as in any score.
        { "a second voice is no overlap", song (4, 4, { note (0, 2), note (1, 3, 62) }), {} },
        { "a held bass under a chord", song (3, 4, bassUnderChord), {} },
        { "a chord is no overlap",
          song (4, 4, { note (0, 4), note (0, 4, 64), note (0.0000005, 4, 67) }),
          {} },
        { "four voices fit, a fifth overfills the bar", song (4, 4, fiveLines (0)), { { 0, 0, 1, 2.0 } } },
        { "6/8: bars of 3 beats", song (6, 8, { note (3, 1.0 / 3.0) }), { { 1, 0, 0, 8.0 / 3.0 } } },
        // Off the sixteenth grid no rest can be written: the rest of the bar is missing.
        { "a triplet eighth alone", song (4, 4, { note (0, 1.0 / 3.0) }), { { 0, 0, 0, 11.0 / 3.0 } } },
        { "by bar then hand, incomplete before too full",
          song (4, 4, withLeftTriplet (fiveShortLines (4))),
          { { 0, 1, 0, 11.0 / 3.0 }, { 1, 0, 0, 0.1 }, { 1, 0, 1, 2.9 } } },
        { "pedals after the hands",
          song (4, 4, { note (0, 1.0 / 3.0, 36, 2), note (0, 1.0 / 3.0, 48, 1) }),
          { { 0, 1, 0, 11.0 / 3.0 }, { 0, 2, 0, 11.0 / 3.0 } } },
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
    auto notes = fiveLines (0);
    notes.push_back (note (4, 1.0 / 3.0));
    auto ordered = song (4, 4, notes);
    auto reversed = ordered;
    std::reverse (reversed.notes.begin(), reversed.notes.end());
    EXPECT_EQ (measureFill (reversed), measureFill (ordered));
    EXPECT_EQ (measureFill (ordered).size(), 2u);
}

// A piece that every notation program reads as written reports nothing: the Gymnopédie's left
// hand holds its bass under the chord of the second beat, two voices in one hand.
TEST (MeasureFill, TheShippedGymnopedieIsNotReported)
{
    Song gymnopedie;
    juce::String error;
    ASSERT_TRUE (readLuamFile (
        juce::File (QP_SOURCE_DIR).getChildFile ("Resources/Bibliotheque/morceaux/satie-gymnopedie-1.luam"),
        gymnopedie, error))
        << error;
    ASSERT_FALSE (gymnopedie.notes.empty());
    EXPECT_EQ (describe (measureFill (gymnopedie)), "");
}
