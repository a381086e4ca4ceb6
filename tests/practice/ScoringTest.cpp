/*
 * Drives a Lesson by hand, with Scoring attached as its listener, and checks how key strokes
 * become counts, verdicts, a percentage and a French summary. A strike is judged against the
 * note's start first; if it is in time, the note stays under watch until its length can be judged.
 * An off-rhythm note still counts as right but costs half a point. Tests set the lesson's position
 * directly or advance it in ticks, and start puts song, mode and counts into a known state.
 */
#include "practice/Scoring.h"
#include "LessonTestHelpers.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace lessontest;

namespace
{
struct ScoringFixture : ::testing::Test
{
    Lesson lesson;
    Scoring scoring;

    // The listener is attached before the reset so that Scoring is told of it and clears its
    // counts. That lets tests call start repeatedly inside a loop.
    void start (const Song& song, int mode = Lesson::realTimeMode, int judgeRhythm = 1)
    {
        scoring.judgeRhythm = judgeRhythm;
        lesson.setListener (&scoring);
        lesson.setSong (song);
        lesson.mode = mode;
        lesson.reset();
    }

    /** Strikes a key at a position and releases it a number of beats later (-1: not at all). */
    void strike (int pitch, double at, double heldFor)
    {
        // The position is set without advancing the lesson, so no tick runs between strike and
        // release, and the length is judged at the key release.
        lesson.position = at;
        lesson.keyDown (pitch, 0.8f);
        if (heldFor >= 0)
        {
            lesson.position = at + heldFor;
            lesson.keyUp (pitch);
        }
    }
};

TEST_F (ScoringFixture, PercentAndSummary)
{
    struct Case
    {
        int mode, judgeRhythm, right, offRhythm, missed, wrong, expected;
        int percent;
        const char* summary;
    };
    // The percentages fit (right - offRhythm / 2) / (right + missed + wrong / 2), rounded down.
    // First case: 8 / 10.5 gives 76. Last case: (2 - 1) / (2 + 4.5) gives 15. With nothing judged
    // the result is -1 and the summary leaves the score out. Missed notes are shown in real-time
    // mode, off-rhythm notes when rhythm is judged.
    const Case cases[] = {
        { Lesson::realTimeMode, 0, 8, 0, 2, 1, 10, 76, "Justes 8 / 10   Fausses 1   Ratées 2   Score 76 %" },
        { Lesson::waitMode, 1, 10, 2, 0, 0, 10, 90,
          "Justes 10 / 10   Fausses 0   Hors rythme 2   Score 90 %" },
        { Lesson::waitMode, 0, 0, 0, 0, 3, 4, 0, "Justes 0 / 4   Fausses 3   Score 0 %" },
        { Lesson::waitMode, 0, 0, 0, 0, 0, 4, -1, "Justes 0 / 4   Fausses 0" },
        { Lesson::realTimeMode, 1, 2, 2, 0, 9, 2, 15,
          "Justes 2 / 2   Fausses 9   Ratées 0   Hors rythme 2   Score 15 %" },
    };
    for (const auto& c : cases)
    {
        lesson.mode = c.mode;
        scoring.judgeRhythm = c.judgeRhythm;
        scoring.right = c.right;
        scoring.offRhythm = c.offRhythm;
        scoring.missed = c.missed;
        scoring.wrong = c.wrong;
        scoring.expected = c.expected;
        EXPECT_EQ (scoring.percent(), c.percent) << c.summary;
        // Shown with no-break spaces between each label and its figure.
        EXPECT_EQ (scoring.summary (lesson).replaceCharacter (0x00a0, ' '), utf8 (c.summary));
        EXPECT_TRUE (scoring.summary (lesson).startsWith (utf8 ("Justes\u00a0") + juce::String (c.right)
                                                          + utf8 ("\u00a0/\u00a0")
                                                          + juce::String (c.expected)));
    }
}

TEST_F (ScoringFixture, LevelSetsTheTolerance)
{
    // The class limits 3.5 and 6.5 belong to the easier class with the wider tolerance. Difficulty
    // 0 gets the middle value, 0.25.
    const std::pair<double, double> cases[] = { { 0, 0.25 }, { 2, 0.35 },   { 3.5, 0.35 },
                                                { 5, 0.25 }, { 6.5, 0.25 }, { 8, 0.15 } };
    for (const auto& [difficulty, tolerance] : cases)
    {
        scoring.setLevel (difficulty);
        EXPECT_EQ (scoring.tolerance, tolerance) << difficulty;
        EXPECT_EQ (scoring.lengthFactor, tolerance) << difficulty;
    }
}

TEST_F (ScoringFixture, TheLevelClassDecidesWhatIsOnTime)
{
    // A quarter note struck 0.2 beat late and held 0.7 beat, for each level class.
    struct Case
    {
        double difficulty;
        const char* summary;
    };
    const Case cases[] = {
        { 0.0, "Justes 1 / 1   Fausses 0   Ratées 0   Hors rythme 1   Score 50 %" },  // 0.25: too short
        { 2.0, "Justes 1 / 1   Fausses 0   Ratées 0   Hors rythme 0   Score 100 %" }, // 0.35: right
        { 5.0, "Justes 1 / 1   Fausses 0   Ratées 0   Hors rythme 1   Score 50 %" },  // 0.25: too short
        { 9.0, "Justes 1 / 1   Fausses 0   Ratées 0   Hors rythme 1   Score 50 %" },  // 0.15: too late
    };
    for (const auto& c : cases)
    {
        start (songOf ({ { 0, 1, 60 } }));
        scoring.setLevel (c.difficulty);
        strike (60, 0.2, 0.7);
        EXPECT_EQ (scoring.summary (lesson).replaceCharacter (0x00a0, ' '), utf8 (c.summary)) << c.difficulty;
        // At 9.0 the strike itself is 0.2 late against a tolerance of 0.15, so the length is not
        // judged and offDuration stays 0. In the other rows an off-rhythm mark can come from the
        // length alone: 0.7 is below 0.75 but above 0.65.
        EXPECT_EQ (scoring.offDuration, c.difficulty > 6.5 ? 0 : scoring.offRhythm) << c.difficulty;
    }
}

TEST_F (ScoringFixture, HitsTooEarlyOrLateAreOffRhythmAndNotTimed)
{
    struct Case
    {
        double error;
        int verdict;
        bool timed;
    };
    // The limit itself is still in time, on both sides. 0.25 is exact in binary, so the comparison
    // does not depend on rounding.
    for (const auto c :
         { Case{ 0.25, Scoring::rightNote, true }, Case{ -0.25, Scoring::rightNote, true },
           Case{ 0.26, Scoring::offRhythmNote, false }, Case{ -0.26, Scoring::offRhythmNote, false } })
    {
        start (songOf ({ { 4, 1, 60 } }));
        lesson.position = 4.0 + c.error;
        lesson.keyDown (60, 1.0f);
        EXPECT_EQ (scoring.right, 1);
        EXPECT_EQ (scoring.verdicts[0], c.verdict) << c.error;
        EXPECT_EQ (scoring.offDuration, 0);
        // holdsFinish is true while a struck note still waits for its length to be judged; a
        // strike out of time is settled at once.
        EXPECT_EQ (scoring.holdsFinish (lesson), c.timed) << c.error;
    }

    start (songOf ({ { 4, 1, 60 } }), Lesson::realTimeMode, 0);
    strike (60, 4.4, 5.0); // notes alone: neither the time nor the length counts
    EXPECT_EQ (scoring.verdicts[0], Scoring::rightNote);
    EXPECT_EQ (scoring.offRhythm, 0);
}

TEST_F (ScoringFixture, ReleaseSlack)
{
    struct Case
    {
        double length, heldFor;
        bool offRhythm;
    };
    // The rows bracket the accepted range: 0.75 to 1.25 for length 1, and 3 to 5 for length 4, a
    // quarter of the length either way. For length 0.25 it is 0.125 to 0.5, wider than a quarter,
    // so that very short notes stay playable.
    const Case cases[] = {
        { 1, 0.74, true },     { 1, 0.76, false },     { 1, 1.25, false },   { 1, 1.26, true },
        { 4, 2.99, true },     { 4, 3.0, false },      { 4, 5.0, false },    { 4, 5.01, true },
        { 0.25, 0.124, true }, { 0.25, 0.126, false }, { 0.25, 0.5, false }, { 0.25, 0.51, true },
    };
    for (const auto& c : cases)
    {
        start (songOf ({ { 0, c.length, 60 } }));
        strike (60, 0.0, c.heldFor);
        EXPECT_EQ (scoring.offRhythm, c.offRhythm ? 1 : 0) << c.length << " held " << c.heldFor;
        EXPECT_EQ (scoring.offDuration, c.offRhythm ? 1 : 0);
        EXPECT_FALSE (scoring.holdsFinish (lesson));
    }
}

TEST_F (ScoringFixture, ANoteHeldOnIsJudgedWhenItBecomesTooLong)
{
    start (songOf ({ { 0, 1, 60 }, { 3, 1, 62 } }));
    strike (60, 0.0, -1);
    lesson.position = 1.0;
    advance (lesson, 0.25); // held 1.25: still right
    EXPECT_TRUE (scoring.holdsFinish (lesson));
    advance (lesson, 0.02); // position 1.27 at the tick... judged on the next tick
    advance (lesson, 0.01);
    EXPECT_EQ (scoring.verdicts[0], Scoring::offRhythmNote);
    EXPECT_EQ (scoring.offDuration, 1);
    EXPECT_FALSE (scoring.holdsFinish (lesson));
    lesson.keyUp (60);
    EXPECT_EQ (scoring.offRhythm, 1); // counted once
}

TEST_F (ScoringFixture, TheLongerOfTwoNotesOfOnePitchIsTimed)
{
    // One strike answers both notes. Held for 4 beats it would be too long for the 1-beat note,
    // whose limit is 1.25, so the 4-beat note must be the one timed, whichever comes first in the
    // song.
    for (const auto& song :
         { songOf ({ { 0, 1, 60, 0 }, { 0, 4, 60, 1 } }), songOf ({ { 0, 4, 60, 0 }, { 0, 1, 60, 1 } }) })
    {
        start (song);
        strike (60, 0.0, 4.0);
        EXPECT_EQ (scoring.right, 2);
        EXPECT_EQ (scoring.offRhythm, 0);
    }
}

TEST_F (ScoringFixture, RepetitionsAddUp)
{
    start (songOf ({ { 0, 1, 60 }, { 2, 1, 62 } }));
    lesson.loop = true;
    strike (60, 0.0, 1.0);
    advance (lesson, 4.0 + 4.0); // the second note is missed, the piece starts again
    EXPECT_EQ (lesson.repeats, 1);
    // Two notes in each of two rounds. The counts carry over to the new round while the verdicts
    // start again at 0.
    EXPECT_EQ (scoring.expected, 4);
    EXPECT_EQ (scoring.right, 1);
    EXPECT_EQ (scoring.missed, 1);
    EXPECT_EQ (scoring.verdicts, (std::vector<int>{ 0, 0 }));

    lesson.keyDown (50, 1.0f);
    EXPECT_EQ (scoring.wrong, 1);
    // One right, one missed and one wrong give 1 / (2 + 0.5), or 40. The expected count of 4 plays
    // no part, as the second round is not judged yet. The 1e-9 keeps a quotient just below a whole
    // number from being rounded down.
    EXPECT_EQ (scoring.percent(), (int) std::floor (100.0 / 2.5 + 1e-9));

    lesson.reset();
    EXPECT_EQ (scoring.right + scoring.missed + scoring.wrong, 0);
    EXPECT_EQ (scoring.expected, 2);
    EXPECT_EQ (scoring.percent(), -1);
}

TEST_F (ScoringFixture, OutOfRangeCallsAreIgnored)
{
    start (songOf ({ { 0, 1, 60 } }));
    // The song has one note, so index 7 does not exist; 128 and -1 lie outside the MIDI keys.
    scoring.noteHit (lesson, 7, 0.0);
    scoring.keyReleased (lesson, 128);
    scoring.keyReleased (lesson, -1);
    EXPECT_EQ (scoring.right, 0);
    EXPECT_EQ (scoring.percent(), -1);
}
} // namespace
