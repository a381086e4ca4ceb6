/*
 * Exercises the Song model from defaults to clean-up: bar length, time signature, sorting, size
 * limits and normalise. Small builders make notes and organ events, and the tests put them
 * straight into the song's public vectors. Nothing is sorted, checked or shifted until the test
 * calls sort, checkSongLimits or normalise. The limit cases compare French messages, so their
 * fixture sets the language first.
 */
#include "song/Song.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "song/SongLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mv;

namespace
{
// Hand 0 is the default, so tests that don't care about hands can leave it out.
SongNote note (double start, double length, int pitch, int hand = 0)
{
    SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    return n;
}

OrganEvent preset (double beat, const char* manual, const char* code)
{
    OrganEvent e;
    e.beat = beat;
    e.kind = OrganEvent::presetChange;
    e.manual = manual;
    e.preset = code;
    return e;
}

// An empty string means that this change says nothing about that manual; normalise relies on it
// when it merges several changes.
OrganEvent manuals (double beat, const char* right, const char* left, const char* pedal)
{
    OrganEvent e;
    e.beat = beat;
    e.kind = OrganEvent::manualsChange;
    e.right = right;
    e.left = left;
    e.pedal = pedal;
    return e;
}

OrganEvent expression (double beat, float value)
{
    OrganEvent e;
    e.beat = beat;
    e.kind = OrganEvent::expressionChange;
    e.expression = value;
    return e;
}
} // namespace

// An empty song still answers every query: without notes the pitch range falls back to 60 to 72,
// and normalise has nothing to shift.
TEST (Song, ANewSongIsAnEmptyBarOfFourFour)
{
    Song song;
    EXPECT_EQ (song.tempo, 90.0);
    EXPECT_EQ (song.beatsPerBar(), 4.0);
    EXPECT_EQ (song.timeSignatureNumerator(), 4);
    EXPECT_EQ (song.timeSignatureDenominator(), 4);
    EXPECT_EQ (song.lengthInBeats(), 0.0);
    EXPECT_EQ (song.lowestPitch(), 60);
    EXPECT_EQ (song.highestPitch(), 72);
    EXPECT_FALSE (song.hasPedalNotes());
    song.normalise();
    EXPECT_TRUE (song.notes.empty());
    EXPECT_TRUE (checkSongLimits (song).isEmpty());
}

TEST (Song, PitchRangeLengthAndPedal)
{
    Song song;
    song.notes = { note (2, 3, 50), note (0, 1, 70, 2), note (4, 0.5, 65, 1) };
    // The length is the latest end, 2 + 3 = 5, and not the end of the note that starts last, 4 +
    // 0.5 = 4.5.
    EXPECT_EQ (song.lengthInBeats(), 5.0);
    EXPECT_EQ (song.lowestPitch(), 50);
    EXPECT_EQ (song.highestPitch(), 70);
    // Hand 2 is the pedal; the note at pitch 70 is the one that counts here.
    EXPECT_TRUE (song.hasPedalNotes());
}

struct TimeSignatureCase
{
    int numerator, denominator;
    // The bar length as a whole number of quarter-note beats, at least 1.
    int beatsInBar;
    // The exact length in quarter notes, numerator * 4 / denominator: 7/8 gives 3.5 where
    // beatsInBar holds 4.
    double beatsPerBar;
    // What the song reports afterwards; for a signature with a zero or negative part this is still
    // the default 4/4.
    int shownNumerator, shownDenominator;
};

void PrintTo (const TimeSignatureCase& c, std::ostream* os) { *os << c.numerator << "/" << c.denominator; }

class TimeSignature : public ::testing::TestWithParam<TimeSignatureCase>
{
};

TEST_P (TimeSignature, BarLengthRoundsHalvesToEven)
{
    const auto& c = GetParam();
    Song song;
    song.setTimeSignature (c.numerator, c.denominator);
    EXPECT_EQ (song.beatsInBar, c.beatsInBar);
    EXPECT_EQ (song.beatsPerBar(), c.beatsPerBar);
    EXPECT_EQ (song.timeSignatureNumerator(), c.shownNumerator);
    EXPECT_EQ (song.timeSignatureDenominator(), c.shownDenominator);
}

INSTANTIATE_TEST_SUITE_P (Song, TimeSignature,
                          ::testing::Values (TimeSignatureCase{ 5, 8, 2, 2.5, 5, 8 }, // 2.5 -> 2
                                             TimeSignatureCase{ 7, 8, 4, 3.5, 7, 8 }, // 3.5 -> 4
                                             TimeSignatureCase{ 1, 8, 1, 0.5, 1, 8 }, // 0.5 -> 0 -> 1
                                             TimeSignatureCase{ 6, 8, 3, 3.0, 6, 8 },
                                             TimeSignatureCase{ 3, 2, 6, 6.0, 3, 2 },
                                             TimeSignatureCase{ 0, 4, 4, 4.0, 4, 4 },    // ignored
                                             TimeSignatureCase{ 3, 0, 4, 4.0, 4, 4 },    // ignored
                                             TimeSignatureCase{ -3, 4, 4, 4.0, 4, 4 })); // ignored

TEST (Song, WritingBeatsInBarAloneVoidsTheTimeSignature)
{
    Song song;
    song.setTimeSignature (3, 4);
    EXPECT_EQ (song.beatsPerBar(), 3.0);
    // The stored 3/4 no longer agrees with a bar of 5 beats, so the song falls back to the plain
    // number and reports it over 4.
    song.beatsInBar = 5;
    EXPECT_EQ (song.beatsPerBar(), 5.0);
    EXPECT_EQ (song.timeSignatureNumerator(), 5);
    EXPECT_EQ (song.timeSignatureDenominator(), 4);

    song.beatsInBar = 0; // a damaged bar length still gives a bar
    EXPECT_EQ (song.beatsPerBar(), 1.0);
    EXPECT_EQ (song.timeSignatureNumerator(), 1);
}

// Equal elements must keep their order, because marks and organ events are ordered by beat alone.
TEST (Song, SortIsStableAndOrdersNotesByStartPitchHand)
{
    Song song;
    song.notes = { note (1, 1, 64, 1), note (1, 1, 60, 1), note (0, 1, 72), note (1, 1, 60, 0) };
    // The three marks at beat 2 carry 1, 0 and 2 as their last value, so a sort that also looked
    // at it would put C before B.
    song.marks = { { 2.0, "B", 1 }, { 1.0, "A", 0 }, { 2.0, "C", 0 }, { 2.0, "D", 2 } };
    song.organEvents = { expression (3, 0.5f), preset (1, "GO", "x"), preset (1, "R", "y") };
    song.sort();

    ASSERT_EQ (song.notes.size(), 4u);
    EXPECT_EQ (song.notes[0].start, 0.0);
    EXPECT_EQ (song.notes[1].pitch, 60);
    EXPECT_EQ (song.notes[1].hand, 0);
    EXPECT_EQ (song.notes[2].pitch, 60);
    EXPECT_EQ (song.notes[2].hand, 1);
    EXPECT_EQ (song.notes[3].pitch, 64);

    juce::StringArray markOrder;
    for (const auto& m : song.marks)
        markOrder.add (m.text);
    EXPECT_EQ (markOrder.joinIntoString (""), "ABCD");

    EXPECT_EQ (song.organEvents[0].manual, "GO");
    EXPECT_EQ (song.organEvents[1].manual, "R");
    EXPECT_EQ (song.organEvents[2].kind, OrganEvent::expressionChange);
}

// ---------------------------------------------------------------------------------------------
struct LimitCase
{
    const char* what;
    // Applied to a song that already holds one valid note, so resize (100000) gives exactly
    // 100,000 notes in total and not one more.
    std::function<void (Song&)> change;
    // The expected outcome. tooLong also stands for negative or NaN positions and lengths, since
    // these get the same message.
    enum
    {
        passes,
        tooManyNotes,
        tooLong
    } result;
};

void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.what; }

class SongLimits : public ::testing::TestWithParam<LimitCase>
{
protected:
    // The expected messages are in French, so the language must be set before the check runs. If
    // this fails, GoogleTest skips the test body.
    void SetUp() override { ASSERT_TRUE (i18n::setLanguage ("fr")); }
};

TEST_P (SongLimits, Check)
{
    Song song;
    song.notes.push_back (note (0, 1, 60));
    GetParam().change (song);

    const auto message = checkSongLimits (song);
    switch (GetParam().result)
    {
        case LimitCase::passes:
            EXPECT_TRUE (message.isEmpty()) << message;
            break;
        case LimitCase::tooManyNotes:
            EXPECT_EQ (message, "Partition trop longue (plus de 100 000 notes).");
            break;
        case LimitCase::tooLong:
            EXPECT_EQ (message, "Morceau trop long : au plus 80 000 temps (environ 20 000 mesures).");
            // The message is also available on its own, and both sources must give the same text.
            EXPECT_EQ (message, songTooLongMessage());
            break;
    }
}

// At namespace scope, so the lambdas in the table can use it without a capture and still convert
// to std::function.
const auto notANumber = std::numeric_limits<double>::quiet_NaN();

// Both ends of the range are inclusive, with a tiny tolerance: a note from 79999 to 80000 passes
// and one ending at 80000.5 fails, while a start of -0.0000005 passes and -0.00001 fails. A note
// of no length at 80000.5 fails by its start alone. Comparisons with NaN are false, so a check
// that only asks whether a value is out of range would let NaN through; these rows guard against
// that.
INSTANTIATE_TEST_SUITE_P (
    Song, SongLimits,
    ::testing::Values (
        LimitCase{ "hundredThousandNotes", [] (Song& s) { s.notes.resize (100000); }, LimitCase::passes },
        LimitCase{ "oneNoteMore", [] (Song& s) { s.notes.resize (100001); }, LimitCase::tooManyNotes },
        LimitCase{ "noteEndingAtTheLimit", [] (Song& s) { s.notes.push_back (note (79999, 1, 60)); },
                   LimitCase::passes },
        LimitCase{ "noteEndingPastIt", [] (Song& s) { s.notes.push_back (note (79999.5, 1, 60)); },
                   LimitCase::tooLong },
        LimitCase{ "noteStartingPastIt", [] (Song& s) { s.notes.push_back (note (80000.5, 0, 60)); },
                   LimitCase::tooLong },
        LimitCase{ "noteJustBeforeZero", [] (Song& s) { s.notes.push_back (note (-0.0000005, 1, 60)); },
                   LimitCase::passes },
        LimitCase{ "noteBeforeZero", [] (Song& s) { s.notes.push_back (note (-0.00001, 1, 60)); },
                   LimitCase::tooLong },
        LimitCase{ "negativeLength", [] (Song& s) { s.notes.push_back (note (1, -0.5, 60)); },
                   LimitCase::tooLong },
        LimitCase{ "notANumberStart", [] (Song& s) { s.notes.push_back (note (notANumber, 1, 60)); },
                   LimitCase::tooLong },
        LimitCase{ "notANumberLength", [] (Song& s) { s.notes.push_back (note (0, notANumber, 60)); },
                   LimitCase::tooLong },
        LimitCase{ "markJustBeforeZero",
                   [] (Song& s) {
                       // Marks get the same tolerance below zero as notes.
                       s.marks.push_back ({ -0.0000005, "C", 0 });
                   },
                   LimitCase::passes },
        LimitCase{ "markAtTheLimit",
                   [] (Song& s) {
                       s.marks.push_back ({ 80000, "C", 0 });
                   },
                   LimitCase::passes },
        LimitCase{ "markPastIt",
                   [] (Song& s) {
                       // A hundredth of a beat is already well outside the tolerance.
                       s.marks.push_back ({ 80000.01, "C", 0 });
                   },
                   LimitCase::tooLong },
        LimitCase{ "organEventBeforeZero", [] (Song& s) { s.organEvents.push_back (expression (-1, 1)); },
                   LimitCase::tooLong },
        LimitCase{ "organEventNotANumber",
                   [] (Song& s) { s.organEvents.push_back (expression (notANumber, 1)); },
                   LimitCase::tooLong }),
    [] (const auto& info) { return std::string (info.param.what); });

// ---------------------------------------------------------------------------------------------
TEST (SongNormalise, ShiftsByWholeBarsAndKeepsTheRegistrationInForce)
{
    // The first note, at 9.5, lies in the third 4/4 bar, so everything moves back by two whole
    // bars, 8 beats. Moving by 9.5 would put the notes off their place in the bar.
    Song song;
    song.notes = { note (9.5, 1, 60), note (12, 1, 62) };
    // After the shift these stand at -6, 0 and -0.0000005: the first is dropped and the other two
    // stay.
    song.marks = { { 2.0, "Am", 0 }, { 8.0, "C", 0 }, { 7.9999995, "G", 0 } };
    song.organEvents = { preset (1.0, "GO", "first"), preset (5.0, "GO", "second"),
                         preset (10.0, "GO", "kept") };
    song.normalise();

    EXPECT_EQ (song.notes[0].start, 1.5);
    EXPECT_EQ (song.notes[1].start, 4.0);

    ASSERT_EQ (song.marks.size(), 2u); // the mark at 2 falls before the start
    EXPECT_EQ (song.marks[0].text, "C");
    EXPECT_EQ (song.marks[0].beat, 0.0);
    EXPECT_EQ (song.marks[1].text, "G"); // within the tolerance: kept, order unchanged

    // The presets at 1 and 5 both come before beat 8. Only the later one is still in force there,
    // so it moves to beat 0 and the earlier one goes; the preset at 10 just shifts to 2.
    ASSERT_EQ (song.organEvents.size(), 2u);
    EXPECT_EQ (song.organEvents[0].preset, "second");
    EXPECT_EQ (song.organEvents[0].beat, 0.0);
    EXPECT_EQ (song.organEvents[1].preset, "kept");
    EXPECT_EQ (song.organEvents[1].beat, 2.0);
}

// In 3/4 a first note at 6.5 means a shift of 6 beats. The eight events before beat 6 shrink to
// five at beat 0: three presets, one manuals change and one expression.
TEST (SongNormalise, EarlierOrganEventsCollapseIntoPresetsManualsThenExpression)
{
    Song song;
    song.setTimeSignature (3, 4);
    song.notes = { note (6.5, 1, 60) };
    song.organEvents = { expression (0.0, 0.2f),
                         manuals (0.5, "GO", "R", ""),
                         preset (1.0, "R", "r1"),
                         preset (1.5, "GO", "g1"),
                         manuals (2.0, "", "POS", "P"),
                         expression (3.0, 0.7f),
                         preset (4.0, utf8 ("É").toRawUTF8(), "e1"),
                         preset (5.0, "R", "r2"),
                         expression (6.0, 0.9f) };
    song.normalise();

    ASSERT_EQ (song.notes[0].start, 0.5);
    ASSERT_EQ (song.organEvents.size(), 6u);
    // Presets by manual name in code-point order ("GO" < "R" < "É"), each the last of its manual.
    EXPECT_EQ (song.organEvents[0].preset, "g1");
    EXPECT_EQ (song.organEvents[1].preset, "r2");
    EXPECT_EQ (song.organEvents[2].preset, "e1");
    // The manuals merged: later non-empty values override.
    EXPECT_EQ (song.organEvents[3].kind, OrganEvent::manualsChange);
    // The first change gives GO, R and nothing; the second gives nothing, POS and P. Merged, right
    // keeps GO, left becomes POS and pedal becomes P.
    EXPECT_EQ (song.organEvents[3].right, "GO");
    EXPECT_EQ (song.organEvents[3].left, "POS");
    EXPECT_EQ (song.organEvents[3].pedal, "P");
    // The last expression before beat 6; the 0.2 at beat 0 was replaced by it.
    EXPECT_EQ (song.organEvents[4].expression, 0.7f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (song.organEvents[(size_t) i].beat, 0.0);
    // This event stood exactly at beat 6, so it is not an earlier one: it shifts to 0 and stays
    // after the collapsed events, which keeps 0.9 as the value in force.
    EXPECT_EQ (song.organEvents[5].expression, 0.9f);
    EXPECT_EQ (song.organEvents[5].beat, 0.0);
}

TEST (SongNormalise, LeavesASongThatStartsInItsFirstBar)
{
    // Beat 3 is late but still in the first bar, so the leading silence stays. Taken strictly,
    // -0.0000005 lies in the bar before zero; the tolerance keeps it from moving the song by a
    // whole bar.
    for (double first : { 3.0, -0.0000005, 0.0 })
    {
        Song song;
        song.notes = { note (first, 1, 60), note (first + 5, 1, 60) };
        song.marks = { { 0.0, "C", 0 } };
        song.normalise();
        // Exact equality: the tiny negative start is neither shifted nor rounded to 0.
        EXPECT_EQ (song.notes[0].start, first);
        EXPECT_EQ (song.marks.size(), 1u);
    }
}
