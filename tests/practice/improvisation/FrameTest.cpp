/*
 * Checks ImproFrame, which holds the rules of an improvisation, records the notes played against
 * them and scores the result. Query tests set fields directly and ask about a pitch or a beat.
 * Take tests go through takeNoteOn and takeNoteOff, which build up the frame's take. Assessment
 * tests then call assessTake, which returns counts, rule results and a percentage, and also writes
 * a category into the recorded notes. A frame can be assessed, given more notes and assessed
 * again, and several tests rely on that.
 */
#include "practice/improvisation/Frame.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
// The notes are pitch classes from 0 to 11, so { 0, 4, 7 } matches C, E and G in each octave. An
// empty list puts no limit on the pitch.
ImproFrame::Chord chord (double beat, std::vector<int> notes, const char* symbol = "")
{
    return { beat, std::move (notes), symbol };
}

TEST (ImproFrameQueries, ChordsInForceAndFollowingThem)
{
    ImproFrame frame;
    frame.followChords = true;
    frame.chords = { chord (0, { 0, 4, 7 }, "C"), chord (4, {}, "N.C.") };

    EXPECT_EQ (frame.chordAt (-0.5), nullptr);
    EXPECT_EQ (frame.chordAt (-1e-10)->symbol, "C"); // within 1e-9 of the chord
    EXPECT_FALSE (frame.allowsNote (62, 2.0));
    EXPECT_TRUE (frame.allowsNote (64, 2.0));
    EXPECT_TRUE (frame.allowsNote (62, 5.0));  // "N.C.": every note fits
    EXPECT_TRUE (frame.allowsNote (64, -3.0)); // before the first chord: asked at beat 0

    // The last chord holds to the end of its own bar only.
    frame.chords = { chord (0, { 0, 4, 7 }), chord (8, { 5, 9, 0 }, "F") };
    EXPECT_EQ (frame.chordAt (11.9)->symbol, "F");
    EXPECT_EQ (frame.chordAt (12.0), nullptr);
    // 64 is pitch class 4, which is not in { 5, 9, 0 }. At 12.0 no chord is in force, so the same
    // pitch is accepted.
    EXPECT_FALSE (frame.allowsNote (64, 11.5));
    EXPECT_TRUE (frame.allowsNote (64, 12.0));
}

TEST (ImproFrameQueries, AllowedNotesInTheRange)
{
    ImproFrame frame;
    frame.lowest = 57;
    frame.highest = 69;
    frame.notes = { 9, 0, 2, 4, 7 }; // A minor pentatonic
    // Both ends of the range count: pitch class 9 turns up at 57 and again at 69. Without a scale
    // the range alone decides, which gives 69 - 57 + 1 = 13 pitches.
    EXPECT_EQ (frame.allowedNotes (0.0), (std::vector<int>{ 57, 60, 62, 64, 67, 69 }));
    EXPECT_FALSE (frame.allowsNote (72, 0.0)); // outside the range

    frame.notes.clear();
    EXPECT_EQ (frame.allowedNotes (0.0).size(), 13u);
}

TEST (ImproFrameQueries, Grid)
{
    ImproFrame frame;
    EXPECT_TRUE (frame.isOnGrid (0.37));
    frame.grid = 0.5;
    // With steps of half a beat, a distance of 0.125 still passes: 1.12 is 0.12 from 1.0 and 1.375
    // is 0.125 from 1.5. 1.2 is 0.2 from 1.0 and fails.
    EXPECT_TRUE (frame.isOnGrid (1.12));
    EXPECT_TRUE (frame.isOnGrid (1.375));
    EXPECT_FALSE (frame.isOnGrid (1.2));
    frame.grid = 1.0;
    EXPECT_TRUE (frame.isOnGrid (2.25)); // tolerance at most a quarter beat
    EXPECT_FALSE (frame.isOnGrid (2.3));
    EXPECT_EQ (frame.barOf (-1.0), 0);
    EXPECT_EQ (frame.barOf (9.0), 2);
    EXPECT_EQ (frame.barOf (400.0), 7);
}

TEST (ImproFrameTake, RecordsNotesInsideTheFrameInOrder)
{
    ImproFrame frame; // 8 bars of 4/4
    frame.takeNoteOn (64, 0.5f, -0.2);
    frame.takeNoteOn (60, 0.5f, -0.3);
    frame.takeNoteOn (60, 0.5f, 31.8);
    // Three notes on one beat arrive as 67, 60, 64 and end up sorted by pitch. The 1e-10 is too
    // small to count as later, which would have put 64 after 67.
    frame.takeNoteOn (67, 0.6f, 2.0);
    frame.takeNoteOn (60, 0.7f, 2.0);
    frame.takeNoteOn (64, 0.8f, 2.0 + 1e-10);
    frame.takeNoteOn (62, 0.9f, 1.0); // arrives late, lands in time order

    std::vector<int> pitches;
    for (const auto& n : frame.take)
        pitches.push_back (n.pitch);
    EXPECT_EQ (pitches, (std::vector<int>{ 64, 62, 60, 64, 67 }));
    EXPECT_EQ (frame.take[0].category, ImproFrame::outsideNote);
    EXPECT_EQ (frame.take[0].length, -1.0);

    // Two notes of pitch 64 are held, from -0.2 and from 2.0. This release ends the later one and
    // leaves the earlier one for the next release.
    frame.takeNoteOff (64, 3.5);
    EXPECT_NEAR (frame.take[3].length, 1.5, 1e-9); // the most recent held 64
    frame.takeNoteOff (64, 0.0);
    EXPECT_DOUBLE_EQ (frame.take[0].length, 0.2);
    frame.takeNoteOff (64, 9.0); // none held: nothing
    // 62 began at 1.0, so this release would give a length of -0.5. It is cut to 0, because -1 is
    // the mark of a note still held.
    frame.takeNoteOff (62, 0.5);
    EXPECT_DOUBLE_EQ (frame.take[1].length, 0.0); // never negative
}

//==============================================================================
void play (ImproFrame& frame, int pitch, double start, double length, float velocity = 0.8f)
{
    frame.takeNoteOn (pitch, velocity, start);
    if (length >= 0)
        frame.takeNoteOff (pitch, start + length);
}

ImproFrame cMajorFrame (int bars = 8)
{
    ImproFrame frame;
    frame.bars = bars;
    frame.notes = { 0, 2, 4, 5, 7, 9, 11 };
    return frame;
}

TEST (ImproAssessment, EmptyTake)
{
    auto frame = cMajorFrame();
    frame.endOn = 0;
    // The argument -1 asks for the whole frame instead of the part up to a beat. With nothing
    // played, percent is -1 and not 0, and the endOn rule is left out although it is set.
    const auto a = frame.assessTake (-1);
    EXPECT_EQ (a.percent, -1);
    EXPECT_TRUE (a.rules.empty());
    EXPECT_FALSE (a.endOnTested);
}

TEST (ImproAssessment, NoteCategoriesWithoutRules)
{
    struct Case
    {
        int fitting, offGrid, outside, percent;
    };
    // Without rules the notes alone make the percentage: 5 of 10 gives 50 and 1 of 3 gives 33.
    // Off-grid notes are not scored as plain misses: in { 4, 2, 4 } that would give 40, not 50.
    for (const auto c :
         { Case{ 10, 0, 0, 100 }, Case{ 5, 0, 5, 50 }, Case{ 4, 2, 4, 50 }, Case{ 1, 0, 2, 33 } })
    {
        auto frame = cMajorFrame();
        frame.grid = 1.0;
        // The beat runs on through the three loops, so the last group played holds the latest
        // note. The check of take.back() depends on that.
        double beat = 0;
        for (int i = 0; i < c.fitting; ++i, beat += 1)
            play (frame, 60, beat, 0.5);
        for (int i = 0; i < c.offGrid; ++i, beat += 1)
            play (frame, 62, beat + 0.5, 0.5);
        for (int i = 0; i < c.outside; ++i, beat += 1)
            play (frame, 61, beat, 0.5);

        const auto a = frame.assessTake (-1);
        EXPECT_EQ (a.noteCount, c.fitting + c.offGrid + c.outside);
        EXPECT_EQ (a.fitting, c.fitting);
        EXPECT_EQ (a.offGrid, c.offGrid);
        EXPECT_EQ (a.outside, c.outside);
        EXPECT_EQ (a.percent, c.percent);
        EXPECT_TRUE (a.rules.empty());
        EXPECT_EQ (frame.take.back().category, c.outside > 0   ? ImproFrame::outsideNote
                                               : c.offGrid > 0 ? ImproFrame::fitsOffGrid
                                                               : ImproFrame::fits);
    }
}

TEST (ImproAssessment, WorkedScoreOfSeventyOne)
{
    auto frame = cMajorFrame();
    frame.endOn = 0;
    frame.maxRest = 1.0;
    for (int i = 0; i < 7; ++i)
        play (frame, 62, i, 1.0);
    play (frame, 61, 7, 1.0);
    play (frame, 61, 8, 1.0);
    play (frame, 60, 20, 1.0); // a rest of 11 beats before it

    // Eight of the ten notes fit, seven D and the final C, and one of the two rules passes. In the
    // sum below the rules weigh 0.3 and the notes 0.7.
    const auto a = frame.assessTake (-1);
    EXPECT_EQ (a.fitting, 8);
    EXPECT_EQ (a.outside, 2);
    EXPECT_TRUE (a.endOnMet);
    EXPECT_FALSE (a.maxRestMet);
    EXPECT_DOUBLE_EQ (a.longestRest, 11.0);
    ASSERT_EQ (a.rules.size(), 2u);
    EXPECT_EQ (a.rules[0].name, "endOn");
    EXPECT_EQ (a.rules[1].name, "maxRest");
    // 0.5 x 0.3 + 0.8 x 0.7 = 0.71
    EXPECT_EQ (a.percent, 71);
}

TEST (ImproAssessment, HeldNoteReachesTheEnd)
{
    auto frame = cMajorFrame (2);
    frame.maxRest = 0.5;
    play (frame, 60, 0, 1.0);
    play (frame, 62, 1.0, -1); // still held
    auto a = frame.assessTake (-1);
    EXPECT_TRUE (a.maxRestMet);
    EXPECT_DOUBLE_EQ (a.longestRest, 0.0);

    // Judged up to beat 3 while running: the held note reaches 3, nothing after.
    a = frame.assessTake (3.0);
    EXPECT_TRUE (a.maxRestMet);

    // The note now ends at 2.0 and judging stops at 3.0, which leaves a rest of 1.0. Judged to the
    // end of the frame at beat 8, the rest would be 6.0.
    frame.takeNoteOff (62, 2.0);
    a = frame.assessTake (3.0);
    EXPECT_DOUBLE_EQ (a.longestRest, 1.0);
    EXPECT_FALSE (a.maxRestMet);
}

TEST (ImproAssessment, PassingNotes)
{
    struct Case
    {
        const char* name;
        double heldFor;
        int nextPitch;
        bool passingRule;
        int category;
    };
    // The first row is a passing note: the rule is on, the note is short and released, and a
    // fitting note follows two semitones away. Each other row breaks one of these conditions, so a
    // failure points to a single check.
    const Case cases[] = {
        { "shortThenStep", 0.25, 62, true, ImproFrame::passingNote },
        { "heldHalfABeat", 0.5, 62, true, ImproFrame::outsideNote },
        { "thenThreeSemitonesAway", 0.25, 63, true, ImproFrame::outsideNote },
        { "thenANoteThatDoesNotFit", 0.25, 61, true, ImproFrame::outsideNote },
        { "ruleOff", 0.25, 62, false, ImproFrame::outsideNote },
        { "stillHeld", -1.0, 62, true, ImproFrame::outsideNote },
    };
    for (const auto& c : cases)
    {
        ImproFrame frame;
        // 3 is in the list so that 63 fits and is refused for its distance alone, while 61 is near
        // enough but does not fit.
        frame.notes = { 2, 3, 4, 7 }; // C does not fit, D and Eb do
        frame.passing = c.passingRule;
        play (frame, 60, 1.0, c.heldFor);
        play (frame, c.nextPitch, 1.5, 0.5);
        const auto a = frame.assessTake (-1);
        EXPECT_EQ (frame.take[0].category, c.category) << c.name;
        EXPECT_EQ (a.passingNotes, c.category == ImproFrame::passingNote ? 1 : 0) << c.name;
    }

    // The last note of the take has no next note.
    ImproFrame last;
    last.notes = { 2 };
    last.passing = true;
    play (last, 60, 0.0, 0.25);
    EXPECT_EQ (last.assessTake (-1).outside, 1);
}

TEST (ImproAssessment, ChordCountsAsOneOnset)
{
    auto frame = cMajorFrame (2);
    frame.maxNotes = 1;
    frame.endOn = 7;
    // One stroke at the start of each four-beat bar makes two in two bars. Counted singly, the six
    // notes below would break maxNotes and leave four extra onsets.
    frame.rhythm = { 0.0 };
    frame.rhythmLength = 4.0;
    // A C major chord struck within 0.05 beat, on each bar's first beat.
    for (double bar : { 0.0, 4.0 })
    {
        play (frame, 60, bar, 1.0);
        play (frame, 64, bar + 0.02, 1.0);
        play (frame, 67, bar + 0.05, 1.0);
    }
    const auto a = frame.assessTake (-1);
    EXPECT_EQ (a.mostOnsetsPerBeat, 1);
    EXPECT_TRUE (a.endOnMet);
    EXPECT_EQ (a.rhythmExpected, 2);
    EXPECT_EQ (a.rhythmMatched, 2);
    EXPECT_EQ (a.rhythmExtra, 0);
    for (const auto& r : a.rules)
        EXPECT_TRUE (r.passed) << r.name;
    EXPECT_EQ (a.percent, 100);

    play (frame, 62, 5.5, 0.2);
    play (frame, 64, 5.9, 0.2);
    const auto b = frame.assessTake (-1);
    EXPECT_EQ (b.mostOnsetsPerBeat, 2);
    EXPECT_FALSE (b.endOnMet);
}

TEST (ImproAssessment, RhythmOfFourQuarters)
{
    auto frame = cMajorFrame (2);
    frame.rhythm = { 0, 1, 2, 3 };
    frame.rhythmLength = 4;
    for (int i = 0; i < 8; ++i)
        play (frame, 60, i + (i % 2 == 0 ? 0.25 : -0.25), 0.5); // within the tolerance of 0.25
    auto a = frame.assessTake (-1);
    EXPECT_EQ (a.rhythmExpected, 8);
    EXPECT_EQ (a.rhythmMatched, 8);
    EXPECT_EQ (a.fitting, 8);
    ASSERT_EQ (a.rules.size(), 1u);
    EXPECT_TRUE (a.rules[0].passed);

    // 5.5 is half a beat from the strokes at 5 and 6, beyond the tolerance. No grid is set, so
    // offGrid comes from the rhythm here, and one extra onset is enough to fail the rule.
    play (frame, 62, 5.5, 0.25); // off the rhythm and left over
    a = frame.assessTake (-1);
    EXPECT_EQ (a.rhythmExtra, 1);
    EXPECT_EQ (a.offGrid, 1);
    EXPECT_FALSE (a.rules[0].passed);
}

TEST (ImproAssessment, RhythmOnAVeryLongFrameIsQuick)
{
    ImproFrame frame;
    frame.bars = 20000;
    frame.rhythm = { 0 };
    // The step is 4 / 64 x 2 / 3 = 1 / 24 beat and 20000 bars hold 80000 beats, so 80000 x 24 =
    // 1920000 strokes are expected. Rounding of the step must not drop or add one.
    frame.rhythmLength = 4.0 / 64.0 * 2.0 / 3.0; // "/64t"
    play (frame, 60, 0.0, 0.5);
    play (frame, 60, 79999.0, 0.5);
    const auto a = frame.assessTake (-1);
    EXPECT_EQ (a.rhythmExpected, 1920000);
    EXPECT_EQ (a.rhythmMatched, 2);
}

TEST (ImproAssessment, ChordOnBeat)
{
    auto frame = cMajorFrame (2);
    frame.notes.clear();
    frame.chords = { chord (0, { 0, 4, 7 }), chord (4, { 5, 9, 0 }) };
    // These beats count from 1 within a bar, so 1 and 3 mean beats 0, 2, 4 and 6 of the frame. A
    // listed beat with no note near it does not fail the rule as long as others can be judged.
    frame.chordOnBeat = { 1, 3 };

    play (frame, 64, 0.1, 0.5);
    play (frame, 62, 2.3, 0.5); // nearest to beat 2 ... but 0.3 away: not looked at
    play (frame, 60, 4.2, 0.5);
    play (frame, 65, 4.2, 0.5); // same distance: the lower pitch (C) is judged
    EXPECT_TRUE (frame.assessTake (-1).rules.at (0).passed);

    play (frame, 62, 6.0, 0.5); // D on the F chord's third beat
    EXPECT_FALSE (frame.assessTake (-1).rules.at (0).passed);

    auto none = cMajorFrame (2);
    none.chords = frame.chords;
    none.chordOnBeat = { 2 };
    play (none, 60, 0.0, 0.5);
    EXPECT_FALSE (none.assessTake (-1).rules.at (0).passed); // no note near any listed beat
}

TEST (ImproAssessment, RepeatMotifAndContrast)
{
    auto frame = cMajorFrame (4);
    // Bars count from 1 here: bar 1 covers beats 0 to 4 and bar 3 covers 8 to 12. Within their
    // bars the onsets are 0, 1, 2.5 and 0.1, 1, 2.45, close enough to match. The pitches differ,
    // so the rule compares timing and not melody.
    frame.motifFirst = 1;
    frame.motifLast = 1;
    frame.repeatFirst = 3;
    frame.repeatLast = 3;
    frame.contrast = 20;
    for (double onset : { 0.0, 1.0, 2.5 })
        play (frame, 60, onset, 0.4, 0.4f);
    for (double onset : { 8.1, 9.0, 10.45 })
    {
        play (frame, 67, onset, 0.4, 0.8f);
        play (frame, 72, onset + 0.01, 0.4, 0.8f); // a chord is one onset
    }
    auto a = frame.assessTake (-1);
    ASSERT_EQ (a.rules.size(), 2u);
    EXPECT_EQ (a.rules[0].name, "repeatMotif");
    EXPECT_TRUE (a.rules[0].passed);
    EXPECT_EQ (a.rules[1].name, "contrast");
    EXPECT_NEAR (a.contrastValue, 0.4 * 127, 1e-4);
    EXPECT_TRUE (a.rules[1].passed);

    play (frame, 60, 11.0, 0.4, 0.8f); // one onset more in the repeat
    EXPECT_FALSE (frame.assessTake (-1).rules[0].passed);

    auto firstHalfOnly = cMajorFrame (4);
    // No motif is set, so contrast is rules[0] this time. The silent second half gives a value of
    // 0 and fails even this low limit, instead of passing as a large difference.
    firstHalfOnly.contrast = 1;
    play (firstHalfOnly, 60, 0.0, 1.0);
    a = firstHalfOnly.assessTake (-1);
    EXPECT_EQ (a.contrastValue, 0.0);
    EXPECT_FALSE (a.rules[0].passed);
}
} // namespace
