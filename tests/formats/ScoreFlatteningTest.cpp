/*
 * Checks how an imported score becomes a Song: parts are chosen and given hands, repeats played
 * out, ties joined, marks placed and size limits applied. Small builders nest notes in measures,
 * measures in parts and parts in a score, with positions counted from the start of the measure.
 * flatten then supplies a fixed title and no-notes message, and the results are read in beats from
 * the start of the song. unrollRepeats is also tested alone, since it works on measures and gives
 * back a list of measure indices.
 */
#include "formats/ScoreFlattening.h"
#include "formats/ParseFailure.h"
#include "formats/RepeatUnrolling.h"
#include "i18n/Utf8.h"
#include "song/SongLimits.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::score;

namespace
{
const juce::String noNotes = "Aucune note dans ce fichier de test.";

// The start is in beats from the beginning of the measure that will hold the note, so 0 in the
// second four-beat measure is beat 4 of the song. Staves count from 1.
ImportedNote note (double start, double length, int pitch, int staff = 1)
{
    ImportedNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.staff = staff;
    return n;
}

// Works on a copy, so calls can be nested with note and inVoice. A note with both flags set is the
// middle of a chain: it ends one tie and begins the next.
ImportedNote tied (ImportedNote n, bool start, bool stop)
{
    n.tieStart = start;
    n.tieStop = stop;
    return n;
}

ImportedNote inVoice (ImportedNote n, int voice)
{
    n.voice = voice;
    return n;
}

ImportedMeasure measure (std::vector<ImportedNote> notes = {}, double length = 4.0)
{
    ImportedMeasure m;
    m.notes = std::move (notes);
    m.length = length;
    return m;
}

// hasNotes is worked out here, so the measures must be filled before the call; notes added to the
// part later do not update it. The staff count is taken as given, which lets a test put a note on
// a staff beyond it.
ImportedPart part (std::vector<ImportedMeasure> measures, int staves = 1)
{
    ImportedPart p;
    p.measures = std::move (measures);
    p.staves = staves;
    for (const auto& m : p.measures)
        p.hasNotes = p.hasNotes || !m.notes.empty();
    return p;
}

ImportedScore scoreOf (std::vector<ImportedPart> parts)
{
    ImportedScore s;
    s.parts = std::move (parts);
    return s;
}

Song flatten (const ImportedScore& score) { return flattenImportedScore (score, "Titre", noNotes); }

juce::String failureOf (const ImportedScore& score)
{
    try
    {
        flatten (score);
    }
    catch (const ParseFailure& failure)
    {
        return failure.message;
    }
    return "(no failure)";
}

// The fields of a song note that the hand rules decide. Hand 0 is the right, 1 the left and 2 the
// pedals. Exact comparison of the starts works because the expected beats are whole numbers.
struct Played
{
    double start;
    int pitch;
    int hand;
    bool operator== (const Played&) const = default;
};

std::vector<Played> played (const Song& song)
{
    std::vector<Played> out;
    for (const auto& n : song.notes)
        out.push_back ({ n.start, n.pitch, n.hand });
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Played.
// Without it a mismatch would be printed as raw bytes.
void PrintTo (const Played& p, std::ostream* os)
{
    *os << "{" << p.start << ", " << p.pitch << ", " << p.hand << "}";
}

TEST (ScoreFlattening, PartsAndHandRules)
{
    // The part has three staves but also a note on staff 4, which neither organ case plays. Pedal
    // staff or not is the one difference between the two: with it, key 36 on staff 3 goes to hand
    // 2, and without it that note is dropped.
    auto organ = part (
        { measure ({ note (0, 1, 72, 1), note (0, 1, 48, 2), note (0, 1, 36, 3), note (1, 1, 30, 4) }) }, 3);
    auto organWithPedals = organ;
    organWithPedals.pedalStaff = true;

    auto keyboard = part ({ measure ({ note (0, 1, 64, 1), note (0, 1, 40, 2) }) }, 2);
    keyboard.keyboard = true;

    // For a single staff the pitch decides: 59 goes to the left hand, and 60 already to the right.
    // For two one-staff parts their order decides instead, so the lower key 50 is right and 70 is
    // left. Expected notes are listed by start and then by pitch, which is why the organ reads 36,
    // 48, 72 although it was written from the top down.
    const std::vector<std::tuple<const char*, ImportedScore, std::vector<Played>>> cases{
        { "one part of one staff is split at middle C",
          scoreOf ({ part ({ measure ({ note (0, 1, 59), note (0, 1, 60), note (1, 1, 72) }) }) }),
          { { 0, 59, 1 }, { 0, 60, 0 }, { 1, 72, 0 } } },
        { "two one-staff parts are the right and left hands; a third is left out",
          scoreOf ({ part ({ measure ({ note (0, 1, 50) }) }), part ({ measure ({ note (0, 1, 70) }) }),
                     part ({ measure ({ note (0, 1, 80) }) }) }),
          { { 0, 50, 0 }, { 0, 70, 1 } } },
        { "a part without notes is never chosen",
          scoreOf ({ part ({ measure() }, 2), part ({ measure ({ note (0, 1, 50) }) }) }),
          { { 0, 50, 1 } } },
        { "three staves with a pedal staff",
          scoreOf ({ organWithPedals }),
          { { 0, 36, 2 }, { 0, 48, 1 }, { 0, 72, 0 } } },
        { "three staves without a pedal staff lose the third",
          scoreOf ({ organ }),
          { { 0, 48, 1 }, { 0, 72, 0 } } },
        { "the only two-staff part among four is read alone, by staff",
          scoreOf ({ part ({ measure ({ note (0, 1, 90) }) }),
                     part ({ measure ({ note (0, 1, 62, 1), note (0, 1, 61, 2) }) }, 2),
                     part ({ measure ({ note (0, 1, 91) }) }), part ({ measure ({ note (0, 1, 92) }) }) }),
          { { 0, 61, 1 }, { 0, 62, 0 } } },
        { "a keyboard part is preferred to an earlier two-staff part",
          scoreOf ({ part ({ measure ({ note (0, 1, 70, 1), note (0, 1, 71, 2) }) }, 2), keyboard }),
          { { 0, 40, 1 }, { 0, 64, 0 } } },
    };

    for (const auto& [what, score, expected] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (played (flatten (score)), expected);
    }
}

TEST (ScoreFlattening, ScoresWithoutUsableNotesGiveTheReadersMessage)
{
    // A score with no parts and one with only empty measures must both throw, rather than give a
    // song without notes.
    EXPECT_EQ (failureOf (scoreOf ({})), noNotes);
    EXPECT_EQ (failureOf (scoreOf ({ part ({ measure(), measure() }) })), noNotes);
    // Notes only on a staff the staff rule leaves out.
    EXPECT_EQ (failureOf (scoreOf ({ part ({ measure ({ note (0, 1, 60, 4) }) }, 4) })), noNotes);
}

// An empty measure that carries only repeat data. The endings are the numbers of the passes on
// which the measure is played, and times is the total number of passes, not the number of extra
// ones.
ImportedMeasure flags (bool start, bool end, std::set<int32_t> endings = {}, int32_t times = 2)
{
    auto m = measure();
    m.repeatStart = start;
    m.repeatEnd = end;
    m.endings = std::move (endings);
    m.repeatTimes = times;
    return m;
}

TEST (RepeatUnrolling, PlayingOrders)
{
    const auto plain = flags (false, false);
    // In the case with endings, the first pass plays 0, 1, 2, 3; the repeat goes back to the
    // forward sign at 1, and the second pass skips 3, which is for pass 1 only, and goes on with 4
    // and 5. Without a forward sign the return point is the measure after the previous backward
    // repeat, so the second section gives 1, 2, 1, 2. A score with jumps is not unrolled at all,
    // and neither is one with a billion passes, whose list of indices would be far too long to
    // build.
    const std::vector<std::tuple<const char*, std::vector<ImportedMeasure>, bool, std::vector<size_t>>> cases{
        { "backward repeat three times from the start",
          { plain, plain, plain, flags (false, true, {}, 3), plain, plain },
          false,
          { 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5 } },
        { "forward repeat with first and second endings",
          { plain, flags (true, false), plain, flags (false, true, { 1 }), flags (false, false, { 2 }),
            plain },
          false,
          { 0, 1, 2, 3, 1, 2, 4, 5 } },
        { "second section starts after the first repeat",
          { flags (false, true), plain, flags (false, true) },
          false,
          { 0, 0, 1, 2, 1, 2 } },
        { "jumps keep the written order", { plain, flags (false, true), plain }, true, { 0, 1, 2 } },
        { "no backward repeat", { flags (true, false), plain }, false, { 0, 1 } },
        { "an endless repeat falls back to the written order",
          { plain, flags (false, true, {}, 1000000000), plain },
          false,
          { 0, 1, 2 } },
        { "no measures", {}, false, {} },
    };

    for (const auto& [what, measures, jumps, expected] : cases)
    {
        SCOPED_TRACE (what);
        EXPECT_EQ (unrollRepeats (measures, jumps), expected);
    }
}

TEST (ScoreFlattening, RepeatsAreMergedFromEveryPartAndPlayedOut)
{
    // The repeat sign is written only in the second part; both hands follow it.
    auto right = part ({ measure ({ note (0, 1, 72) }), measure ({ note (0, 1, 74) }) });
    auto left = part ({ measure ({ note (0, 1, 48) }), measure ({ note (0, 1, 50) }) });
    left.measures[0].repeatEnd = true;
    const auto song = flatten (scoreOf ({ right, left }));
    // The first measure lasts four beats and is played twice, at 0 and 4, so the second measure
    // starts at beat 8 in both hands.
    EXPECT_EQ (played (song),
               (std::vector<Played>{
                   { 0, 48, 1 }, { 0, 72, 0 }, { 4, 48, 1 }, { 4, 72, 0 }, { 8, 50, 1 }, { 8, 74, 0 } }));
}

TEST (ScoreFlattening, Ties)
{
    // Compares lengths, which Played leaves out, and ignores the hand.
    struct Joined
    {
        double start;
        double length;
        int pitch;
        bool operator== (const Joined&) const = default;
    };

    // Two pieces join when the second starts where the first ends: across the bar line, 3 + 1
    // meets beat 4 and gives length 2, while 2 + 1 leaves a gap before beat 4 and both notes stay.
    // Pitch and staff must match as well. A plain note on the same key closes an open tie if it is
    // in the same voice, but not from another voice: there 4 + 2 gives one note of 6 beats with
    // the strikes at 1 and 4 beside it. The tie may still end in another voice, as the last case
    // shows.
    const std::vector<std::tuple<const char*, ImportedScore, std::vector<Joined>>> cases{
        { "across a bar line",
          scoreOf ({ part ({ measure ({ tied (note (3, 1, 60), true, false) }),
                             measure ({ tied (note (0, 1, 60), false, true) }) }) }),
          { { 3, 2, 60 } } },
        { "a chain of three",
          scoreOf (
              { part ({ measure ({ tied (note (0, 1, 60), true, false), tied (note (1, 1, 60), true, true),
                                   tied (note (2, 2, 60), false, true) }) }) }),
          { { 0, 4, 60 } } },
        { "the second note does not start where the first ends",
          scoreOf ({ part ({ measure ({ tied (note (2, 1, 60), true, false) }),
                             measure ({ tied (note (0, 1, 60), false, true) }) }) }),
          { { 2, 1, 60 }, { 4, 1, 60 } } },
        { "another pitch is not joined",
          scoreOf ({ part (
              { measure ({ tied (note (0, 1, 60), true, false), tied (note (1, 1, 62), false, true) }) }) }),
          { { 0, 1, 60 }, { 1, 1, 62 } } },
        { "another staff is not joined",
          scoreOf ({ part ({ measure ({ tied (note (0, 1, 60, 1), true, false),
                                        tied (note (1, 1, 60, 2), false, true) }) },
                           2) }),
          { { 0, 1, 60 }, { 1, 1, 60 } } },
        { "a plain note between closes the tie",
          scoreOf ({ part ({ measure ({ tied (note (0, 1, 60), true, false), note (1, 1, 60),
                                        tied (note (2, 1, 60), false, true) }) }) }),
          { { 0, 1, 60 }, { 1, 1, 60 }, { 2, 1, 60 } } },
        { "another voice striking the key leaves the tie whole",
          scoreOf ({ part (
              { measure ({ inVoice (tied (note (0, 4, 62), true, false), 1), inVoice (note (1, 1, 62), 2) }),
                measure (
                    { inVoice (tied (note (0, 2, 62), false, true), 1), inVoice (note (0, 1, 62), 2) }) }) }),
          { { 0, 6, 62 }, { 1, 1, 62 }, { 4, 1, 62 } } },
        { "a tie drawn into another voice",
          scoreOf ({ part ({ measure ({ inVoice (tied (note (0, 1, 60), true, false), 1),
                                        inVoice (tied (note (1, 1, 60), false, true), 2) }) }) }),
          { { 0, 2, 60 } } },
    };

    for (const auto& [what, score, expected] : cases)
    {
        SCOPED_TRACE (what);
        std::vector<Joined> got;
        // The range is bound to a member of the temporary Song, which keeps the whole Song alive
        // until the loop ends.
        for (const auto& n : flatten (score).notes)
            got.push_back ({ n.start, n.length, n.pitch });
        // The sizes are compared separately because Joined has no printer, so the second check
        // could report no more than false.
        EXPECT_EQ (got.size(), expected.size());
        EXPECT_TRUE (got == expected);
    }

    // A joined note keeps what its first piece says.
    auto first = tied (note (0, 1, 61), true, false);
    first.finger = 2;
    first.alteration = -1;
    auto second = tied (note (1, 1, 61), false, true);
    second.finger = 4;
    const auto song = flatten (scoreOf ({ part ({ measure ({ first, second }) }) }));
    ASSERT_EQ (song.notes.size(), 1u);
    // The second piece says finger 4 and sets no alteration, so these values can come only from
    // the first. The alteration of an imported note arrives in the song as its spelling.
    EXPECT_EQ (song.notes[0].finger, 2);
    EXPECT_EQ (song.notes[0].spelling, -1);
}

TEST (ScoreFlattening, PickupStartsTheFirstFullBarOnABarLine)
{
    // The pickup lasts one beat of a four-beat bar, so the whole song moves by 4 - 1 = 3 beats:
    // key 67 goes from 0 to 3, and the first full bar from 1 to 4.
    auto pickup = measure ({ note (0, 1, 67) }, 1.0);
    pickup.implicit = true;
    pickup.marks.push_back ({ 0.0, "G", SongMark::chordSymbol });
    const auto song = flatten (scoreOf ({ part ({ pickup, measure ({ note (0, 4, 72) }) }) }));
    EXPECT_EQ (played (song), (std::vector<Played>{ { 3, 67, 0 }, { 4, 72, 0 } }));
    ASSERT_EQ (song.marks.size(), 1u);
    // Marks move by the same three beats as the notes; otherwise the chord would stand before the
    // note it belongs to.
    EXPECT_EQ (song.marks[0].beat, 3.0);

    // A piece of one short measure is not moved.
    const auto single = flatten (scoreOf ({ part ({ pickup }) }));
    EXPECT_EQ (single.notes[0].start, 0.0);
}

TEST (ScoreFlattening, MarksOfEveryPartArePlacedOncePerPass)
{
    const auto chord = [] (double beat, const char* text, int kind = SongMark::chordSymbol) {
        return SongMark{ beat, text, kind };
    };

    struct Case
    {
        const char* what;
        std::vector<SongMark> partOne;
        std::vector<SongMark> partTwo; // third part, never chosen for notes
        size_t expected;
    };
    // Two marks count as one only if text and kind are equal and the beats nearly so: 0.0000005
    // apart is merged, 0.000002 apart is not.
    const std::vector<Case> cases{
        { "same chord in two parts at the same beat", { chord (1, "Am") }, { chord (1, "Am") }, 1 },
        { "beats within the tolerance", { chord (1, "Am") }, { chord (1.0000005, "Am") }, 1 },
        { "beats further apart", { chord (1, "Am") }, { chord (1.000002, "Am") }, 2 },
        { "different texts", { chord (1, "Am") }, { chord (1, "A") }, 2 },
        { "a rehearsal mark with the same text",
          { chord (1, "A") },
          { chord (1, "A", SongMark::rehearsalMark) },
          2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto one = part ({ measure ({ note (0, 1, 60) }) });
        one.measures[0].marks = c.partOne;
        auto two = part ({ measure ({ note (0, 1, 48) }) });
        // The third part has no notes, so it is not chosen for a hand, yet its marks must still
        // reach the song.
        auto three = part ({ measure() });
        three.measures[0].marks = c.partTwo;
        EXPECT_EQ (flatten (scoreOf ({ one, two, three })).marks.size(), c.expected);
    }

    // The same chord in two different measures is placed twice, and again on a repeat.
    auto first = measure ({ note (0, 1, 60) });
    first.marks = { chord (0, "C") };
    auto second = measure();
    second.marks = { chord (0, "C") };
    second.repeatEnd = true;
    // The repeat at the end of the second measure plays both measures twice, so the chord falls on
    // beats 0, 4, 8 and 12.
    EXPECT_EQ (flatten (scoreOf ({ part ({ first, second }) })).marks.size(), 4u);
}

TEST (ScoreFlattening, ManyDuplicateMarksInOneMeasureAreCheap)
{
    auto m = measure ({ note (0, 1, 60) });
    // These marks all merge into one, while the 1000 that follow are 0.001 beat apart, more than
    // the tolerance, and all stay. Together they exceed 100,000, so this also shows that
    // duplicates do not use up the limit on placed marks.
    m.marks.assign (99999, SongMark{ 0.0, "C", SongMark::chordSymbol });
    for (int i = 0; i < 1000; ++i)
        m.marks.push_back ({ 0.001 * i, "D" + juce::String (i % 7), SongMark::chordSymbol });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto song = flatten (scoreOf ({ part ({ m }) }));
    EXPECT_EQ (song.marks.size(), 1u + 1000u);
    // The time is in milliseconds. Comparing every mark with every other would take about five
    // billion steps, so this guards against a quadratic search.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}

TEST (ScoreFlattening, AtMost100000MarksArePlaced)
{
    // The measure is long enough to hold the last mark, at 100004 * 0.5 = 50002 beats. No two
    // marks share a beat, so none merge and the limit alone removes five. Unlike too many notes,
    // too many marks do not make the import fail.
    auto m = measure ({ note (0, 1, 60) }, 80000.0);
    for (int i = 0; i < 100005; ++i)
        m.marks.push_back ({ i * 0.5, "C", SongMark::chordSymbol });
    EXPECT_EQ (flatten (scoreOf ({ part ({ m }) })).marks.size(), 100000u);
}

TEST (ScoreFlattening, NoteLimitCountsRepeatsPlayedOut)
{
    auto repeated = measure();
    // The last note starts at 49999 * 0.00005 = 2.49995 and ends before beat 4, so the notes stay
    // inside the measure. Played twice they make exactly 100,000, which is accepted; a single
    // further note is refused.
    for (int i = 0; i < 50000; ++i)
        repeated.notes.push_back (note (i * 0.00005, 0.5, 60 + i % 12));
    repeated.repeatEnd = true;

    auto exactly = scoreOf ({ part ({ repeated }) });
    EXPECT_EQ (flatten (exactly).notes.size(), 100000u);

    auto oneMore = scoreOf ({ part ({ repeated, measure ({ note (0, 1, 60) }) }) });
    EXPECT_EQ (failureOf (oneMore), "Partition trop longue (plus de 100 000 notes, reprises comprises).");
}

TEST (ScoreFlattening, TimeLineEndsAt80000Beats)
{
    // At four beats a measure, 20000 measures fill the 80000 beats exactly, and one more goes past
    // the end. A single note in the first measure is enough to get past the no-notes check.
    std::vector<ImportedMeasure> bars (20001);
    bars[0].notes.push_back (note (0, 1, 60));
    EXPECT_EQ (failureOf (scoreOf ({ part (bars) })), songTooLongMessage());

    bars.resize (20000);
    EXPECT_NO_THROW (flatten (scoreOf ({ part (bars) })));

    // The end of a note counts too, not just the bar lines: this measure is short, but its note
    // runs to beat 80001. A note that starts before beat 0 gets the same message.
    EXPECT_EQ (failureOf (scoreOf ({ part ({ measure ({ note (0, 80001, 60) }) }) })), songTooLongMessage());
    EXPECT_EQ (failureOf (scoreOf ({ part ({ measure ({ note (0, 1, 60), note (-5, 1, 61) }) }) })),
               songTooLongMessage());
}

TEST (ScoreFlattening, SongHeaderComesFromTheScore)
{
    // The beats in a bar and the written metre are separate values: a 6/8 bar lasts three
    // quarter-note beats, so the song must keep 3 next to 6 and 8 without working one out from the
    // other.
    auto score = scoreOf ({ part ({ measure ({ note (0, 1, 60) }, 3.0) }) });
    score.tempo = 132.0;
    score.beatsPerBar = 3;
    score.metreNumerator = 6;
    score.metreDenominator = 8;
    score.keyFifths = -3;
    score.measureLength = 3.0;

    const auto song = flatten (score);
    EXPECT_EQ (song.title, "Titre");
    EXPECT_EQ (song.tempo, 132.0);
    EXPECT_EQ (song.beatsInBar, 3);
    EXPECT_EQ (song.timeSignatureNumerator(), 6);
    EXPECT_EQ (song.timeSignatureDenominator(), 8);
    EXPECT_EQ (song.keyFifths, -3);
    EXPECT_TRUE (song.composer.isEmpty());
}
} // namespace

TEST (ScoreFlattening, AKeyHeldWhileTheOtherHandStrikesItSoundsUntilTheStrike)
{
    // A piano part: F#4 held over two bars, tied, on the treble staff; the bass staff strikes
    // F#4 on beat 2 of each bar, and the treble strikes D4 held while the bass also holds D4
    // from the same beat.
    const auto noteOn = [] (double start, double length, int pitch, int staff = 1)
    {
        ImportedNote n;
        n.start = start;
        n.length = length;
        n.pitch = pitch;
        n.staff = staff;
        return n;
    };
    auto score =
        scoreOf ({ part ({ measure ({ tied (noteOn (0, 4, 66), true, false), noteOn (0, 2, 62),
                                      noteOn (1, 2, 66, 2), noteOn (0, 4, 62, 2) }),
                           measure ({ tied (noteOn (0, 4, 66), false, true), noteOn (1, 2, 66, 2) }) },
                         2) });
    // The tie joins 4 + 4 into 8 beats. The left hand strikes the same key at beat 1, so the held
    // note sounds for 1 beat and keeps 8 as its written length; it does not sound again after the
    // strike. The strike in the second bar falls at 4 + 1 = 5.
    const auto song = flatten (score);
    struct Sounding
    {
        // The written length is 0 for a note that was not shortened.
        double start, length, written;
        int pitch, hand;
        bool operator== (const Sounding&) const = default;
    };
    std::vector<Sounding> notes;
    for (const auto& n : song.notes)
        notes.push_back ({ n.start, n.length, n.writtenLength, n.pitch, n.hand });
    EXPECT_EQ (notes, (std::vector<Sounding>{ { 0, 2, 0, 62, 0 }, // struck together: both as written
                                              { 0, 4, 0, 62, 1 },
                                              { 0, 1, 8, 66, 0 }, // cut by the first strike
                                              { 1, 2, 0, 66, 1 },
                                              { 5, 2, 0, 66, 1 } }));
}
