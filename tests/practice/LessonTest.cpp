/*
 * Drives a Lesson without a real clock and checks how it groups notes into steps, judges keys,
 * moves through the song, plays the parts left to the program and records free playing. A test
 * loads a song through Fixture::start, moves time with advance or by setting position, sends keys,
 * then looks at the lesson's public fields and at the texts collected by the Recorder. Taking
 * those texts empties the list, so each check covers what happened since the last one. Positions
 * and lengths are in beats; at the default tempo of songOf, one second is one beat. The optional
 * fourth value of a note is its hand: 0 right, 1 left, 2 pedals.
 */
#include "LessonTestHelpers.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace lessontest;
using Strings = std::vector<std::string>;

namespace
{
// GoogleTest builds a new fixture for each test, so no lesson state passes from one test to
// another.
struct Fixture : ::testing::Test
{
    Lesson lesson;
    Recorder recorder;

    // Mode and hands are plain fields set after the song, so reset must follow for the steps and
    // note states to match them. The last take drops any reports made while loading.
    void start (const Song& song, int mode, int hands = Lesson::practiseBothHands)
    {
        lesson.setListener (&recorder);
        lesson.setSong (song);
        lesson.mode = mode;
        lesson.hands = hands;
        lesson.reset();
        recorder.take();
    }
};

using LessonSteps = Fixture;

TEST_F (LessonSteps, ChordsAreGroupedFromTheirFirstNote)
{
    struct Case
    {
        std::vector<double> starts;
        std::vector<size_t> stepSizes;
    };
    // The distance is measured from the first note of the step, not from the previous note: with
    // 0, 0.02 and 0.04 the third is only 0.02 after the second but 0.04 after the first, so it
    // opens a new step. A gap of 0.03125, a 32nd of a beat, still joins.
    const Case cases[] = {
        { { 0, 0.03 }, { 2 } },
        { { 0, 0.04 }, { 1, 1 } },
        { { 0, 0.02, 0.04 }, { 2, 1 } },
        { { 0, 0.03125 }, { 2 } },
    };
    for (const auto& c : cases)
    {
        Song song;
        // The pitch rises by one for each hundredth of a beat, so the notes of a row differ: 0.04
        // gives 64.
        for (double s : c.starts)
            song.notes.push_back ({ s, 1.0, 60 + (int) (s * 100), 0 });
        lesson.setSong (song);
        std::vector<size_t> sizes;
        for (const auto& step : lesson.steps)
            sizes.push_back (step.notes.size());
        EXPECT_EQ (sizes, c.stepSizes) << c.starts.size();
        EXPECT_EQ (lesson.expectedCount, (int) c.starts.size());
    }
}

TEST_F (LessonSteps, EverySongAndResetRaisesTheSongRevision)
{
    // Two songs of one note each: the lesson's vector keeps its buffer, so only the revision
    // tells them apart.
    lesson.setSong (songOf ({ { 0, 1, 60 } }));
    // Keeps the address of the notes to show that it is the same for the second song, and so
    // cannot serve to detect a change of song.
    const auto* notes = lesson.song.notes.data();
    const auto first = lesson.songRevision;

    lesson.setSong (songOf ({ { 0, 1, 48, 1 } }));
    EXPECT_EQ (lesson.song.notes.data(), notes);
    const auto second = lesson.songRevision;
    EXPECT_GT (second, first);

    // The same song raises the revision again here, so anything that compares revisions must
    // expect a change without new notes.
    lesson.reset();
    EXPECT_GT (lesson.songRevision, second);

    std::vector<Lesson::AppNote> appNotes;
    const auto before = lesson.songRevision;
    // This is the member function, which fills a list given by the caller; the other tests use the
    // helper that returns the list.
    lesson.advance (2.0, appNotes);
    lesson.keyDown (48, 1.0f);
    EXPECT_EQ (lesson.songRevision, before) << "playing is not a new song";
}

TEST_F (LessonSteps, HandsChooseThePractisedNotes)
{
    const auto song = songOf ({ { 0, 1, 60, 0 }, { 0, 1, 48, 1 }, { 0, 1, 36, 2 } });
    struct Case
    {
        int hands;
        std::vector<int> states;
    };
    // State 4 marks a note left to the program, 0 one the learner has to play. Both hands leave
    // the pedals out, and an unknown choice such as 17 practises all three parts.
    const Case cases[] = {
        { Lesson::practiseRightHand, { 4, 4, 0 } }, // sorted by pitch: 36 pedal, 48 left, 60 right
        { Lesson::practiseLeftHand, { 4, 0, 4 } },
        { Lesson::practiseBothHands, { 4, 0, 0 } },
        { Lesson::practisePedalsOnly, { 0, 4, 4 } },
        { Lesson::practiseHandsAndPedals, { 0, 0, 0 } },
        { 17, { 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        start (song, Lesson::waitMode, c.hands);
        EXPECT_EQ (lesson.states, c.states) << c.hands;
    }
    EXPECT_TRUE (lesson.hasPedalNotes);
}

//==============================================================================
struct TimingCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, hence 0_9 for 0.9.
    const char* name;
    int mode;
    double position; // where the key goes down; the note starts at beat 4
    bool hits;
};

// Lets GoogleTest print the case by name in its messages instead of as raw bytes.
std::ostream& operator<< (std::ostream& os, const TimingCase& c) { return os << c.name; }

// Fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
struct LessonTiming : Fixture, ::testing::WithParamInterface<TimingCase>
{
};

TEST_P (LessonTiming, KeysWithinTheWindowHit)
{
    const auto& c = GetParam();
    start (songOf ({ { 0, 1, 55 }, { 4, 1, 60 } }), c.mode);
    // Steps and currentStep have to be moved together, since the position is set by hand and the
    // lesson has not passed the first step itself.
    lesson.steps[0].done = true; // only the step at beat 4 is of interest
    lesson.currentStep = 1;
    lesson.position = c.position;

    lesson.keyDown (60, 0.8f);
    if (c.hits)
    {
        EXPECT_EQ (recorder.take(), Strings ({ "hit 1" }));
        // The error is signed and in beats: a key at 3.1 for the note at 4 gives -0.9, so early is
        // negative.
        EXPECT_NEAR (recorder.errors.back(), c.position - 4.0, 1e-12);
        EXPECT_EQ (lesson.noteState (1), Lesson::hit);
    }
    else
    {
        EXPECT_EQ (recorder.take(), Strings ({ "wrong 60" }));
        EXPECT_EQ (lesson.lastWrongPitch, 60);
        EXPECT_EQ (lesson.secondsSinceWrong, 0.0);
    }
}

// Both early limits are inclusive. Wait mode takes a key up to 1 beat early (3.0 hits, 2.9 does
// not), real time up to half a beat (3.5 hits, 3.4 does not).
INSTANTIATE_TEST_SUITE_P (
    Lesson, LessonTiming,
    ::testing::Values (TimingCase{ "wait0_9Early", Lesson::waitMode, 3.1, true },
                       TimingCase{ "wait1_0Early", Lesson::waitMode, 3.0, true },
                       TimingCase{ "wait1_1Early", Lesson::waitMode, 2.9, false },
                       TimingCase{ "realTime0_5Early", Lesson::realTimeMode, 3.5, true },
                       TimingCase{ "realTime0_6Early", Lesson::realTimeMode, 3.4, false },
                       TimingCase{ "realTime0_4Late", Lesson::realTimeMode, 4.4, true },
                       TimingCase{ "realTimeOnTime", Lesson::realTimeMode, 4.0, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
using LessonClock = Fixture;

TEST_F (LessonClock, WaitModeStopsAtTheStepAndCountsTheWait)
{
    start (songOf ({ { 0, 1, 60 }, { 1, 1, 62 } }), Lesson::waitMode);
    EXPECT_DOUBLE_EQ (lesson.position, -4.0); // one bar of lead-in

    advance (lesson, 3.5);
    EXPECT_DOUBLE_EQ (lesson.position, -0.5);
    EXPECT_FALSE (lesson.waiting);
    // Half of this beat reaches the step at 0. The other half cannot move the position and is
    // counted as waiting.
    advance (lesson, 1.0);
    EXPECT_DOUBLE_EQ (lesson.position, 0.0);
    EXPECT_TRUE (lesson.waiting);
    EXPECT_DOUBLE_EQ (lesson.waitedBeats, 0.5);
    advance (lesson, 0.25);
    EXPECT_DOUBLE_EQ (lesson.position, 0.0);
    EXPECT_DOUBLE_EQ (lesson.waitedBeats, 0.75);
    EXPECT_EQ (lesson.noteState (0), Lesson::expected);
    EXPECT_EQ (lesson.noteState (1), Lesson::pending);
    EXPECT_EQ (lesson.expectedPitches(), std::vector<int>{ 60 });

    lesson.keyDown (60, 1.0f);
    // The position stood still at 0, so the lateness comes from waitedBeats: 0.5 + 0.25.
    EXPECT_NEAR (recorder.errors.back(), 0.75, 1e-12); // late by the time waited
    EXPECT_EQ (lesson.currentStep, 1u);
    EXPECT_EQ (lesson.waitedBeats, 0.0);
    EXPECT_EQ (lesson.expectedPitches(), std::vector<int>{ 62 });

    // One beat leads to the second step, and the rest is spent waiting there.
    advance (lesson, 2.0);
    EXPECT_DOUBLE_EQ (lesson.position, 1.0);
    EXPECT_EQ (recorder.ticks, 4);
    // Elapsed beats include the waiting: 3.5 + 1 + 0.25 + 2 = 6.75, while the position moved only
    // 5 beats, from -4 to 1.
    EXPECT_DOUBLE_EQ (lesson.elapsedBeats, 6.75);
}

TEST_F (LessonClock, TempoAndSpeedSetTheBeatsPerSecond)
{
    // 120 beats a minute are 2 a second. Half speed for 2 seconds moves 2 beats, from -4 to -2;
    // double speed for half a second moves 2 more. The only note lies at beat 100, too far off to
    // interfere.
    start (songOf ({ { 100, 1, 60 } }, 120.0), Lesson::realTimeMode);
    lesson.speed = 0.5;
    advance (lesson, 2.0);
    EXPECT_DOUBLE_EQ (lesson.position, -2.0);
    lesson.speed = 2.0;
    advance (lesson, 0.5);
    EXPECT_DOUBLE_EQ (lesson.position, 0.0);
}

TEST_F (LessonClock, RealTimeMissesAStepHalfABeatLate)
{
    start (songOf ({ { 4, 1, 60 }, { 4, 1, 64 }, { 6, 1, 67 } }), Lesson::realTimeMode);
    lesson.position = 4.0;
    lesson.keyDown (64, 1.0f);
    recorder.take();

    advance (lesson, 0.5);
    EXPECT_DOUBLE_EQ (lesson.position, 4.5);
    EXPECT_EQ (lesson.noteState (0), Lesson::expected); // at exactly 4.5 still pending
    EXPECT_TRUE (recorder.take().empty());

    // The limit is strict: the step is given up only once the position is past 4.5. Only the note
    // not yet struck is missed; 64 keeps its hit, and the lesson moves on to the next step.
    advance (lesson, 0.01);
    EXPECT_EQ (recorder.take(), Strings ({ "missed 0" }));
    EXPECT_EQ (lesson.noteState (0), Lesson::missed);
    EXPECT_EQ (lesson.noteState (1), Lesson::hit);
    EXPECT_EQ (lesson.currentStep, 1u);
    EXPECT_EQ (lesson.missedCount, 1);
    EXPECT_EQ (lesson.rightCount, 1);
}

TEST_F (LessonClock, KeysStruckAgainAndKeysAfterTheStep)
{
    start (songOf ({ { 0, 1, 60 }, { 0, 1, 64 }, { 2, 1, 62 } }), Lesson::realTimeMode);
    lesson.position = 0.0;
    lesson.keyDown (60, 1.0f);
    lesson.keyUp (60);
    lesson.keyDown (60, 1.0f); // the step is still current: struck again, nothing counted
    EXPECT_EQ (recorder.take(), Strings ({ "hit 0", "released 60" }));
    EXPECT_EQ (lesson.rightCount, 1);

    // The last open note completes the step at once. The next one is at beat 2, outside the
    // half-beat window, so the 60 struck afterwards has nothing to match.
    lesson.keyDown (64, 1.0f);
    EXPECT_EQ (lesson.currentStep, 1u);
    lesson.keyUp (60);
    lesson.keyDown (60, 1.0f); // the step was left and no step in the window expects it
    EXPECT_EQ (recorder.take(), Strings ({ "hit 1", "released 60", "wrong 60" }));
    lesson.keyUp (60);
    EXPECT_EQ (recorder.take(), Strings ({ "released 60" })); // its own pitch when it hit nothing
}

TEST_F (LessonClock, OneKeyHitsTwoNotesOfItsPitch)
{
    // Both hands share one key on the keyboard. If a press counted for one note only, the step
    // would still ask for a key that is already down.
    start (songOf ({ { 0, 1, 60, 0 }, { 0, 2, 60, 1 } }), Lesson::waitMode);
    lesson.position = 0.0;
    lesson.keyDown (60, 1.0f);
    EXPECT_EQ (recorder.take(), Strings ({ "hit 0", "hit 1" }));
    EXPECT_EQ (lesson.rightCount, 2);
    EXPECT_TRUE (lesson.steps[0].done);
}

TEST_F (LessonClock, PedalNotes)
{
    // C2 on the pedals and a right-hand note.
    start (songOf ({ { 0, 1, 36, 2 }, { 0, 1, 72, 0 }, { 2, 1, 36, 2 }, { 4, 1, 43, 2 } }), Lesson::waitMode,
           Lesson::practiseHandsAndPedals);
    lesson.position = 0.0;
    // On the ordinary keyboard, keys below 50 now count as pedal keys. Keys sent through
    // pedalKeyDown come from the pedalboard and match by note name whatever their octave.
    lesson.pedalSplit = 50;

    const auto expected = lesson.expectedNotes();
    ASSERT_EQ (expected.size(), 2u);
    EXPECT_EQ (expected[0].pitch, 48); // C in the octave just below the split (38..49)
    EXPECT_EQ (expected[0].hand, 2);
    EXPECT_EQ (expected[1].pitch, 72);

    lesson.pedalKeyDown (60, 1.0f); // any C on the pedalboard
    EXPECT_EQ (recorder.take(), Strings ({ "hit 0" }));
    lesson.pedalKeyUp (60);
    EXPECT_EQ (recorder.take(), Strings ({ "released 36" })); // the note's pitch
    lesson.pedalKeyUp (60);
    EXPECT_TRUE (recorder.take().empty()); // nothing matched: no report from the pedalboard
    lesson.keyDown (72, 1.0f);

    lesson.position = 2.0;
    // Key 60 is not below the split and so is judged by its exact pitch. Key 24 is below it and
    // matches the pedal note 36, whose pitch is also the one reported on release.
    lesson.keyDown (60, 1.0f); // a C above the split is no pedal key
    lesson.keyDown (24, 1.0f); // a C below it is
    lesson.keyUp (24);
    EXPECT_EQ (recorder.take(), Strings ({ "hit 1", "wrong 60", "hit 2", "released 36" }));

    lesson.position = 4.0;
    lesson.pedalKeyDown (45, 1.0f); // an A: no G there
    EXPECT_EQ (recorder.take(), Strings ({ "wrong 45" }));
}

TEST_F (LessonClock, OtherHandIsPlayedByTheProgram)
{
    start (songOf ({ { 0, 1, 60, 0 }, { 0, 2, 48, 1 }, { 0.5, 0.2, 36, 2 } }), Lesson::realTimeMode,
           Lesson::practiseRightHand);
    EXPECT_EQ (lesson.states, (std::vector<int>{ 4, 0, 4 })); // 48 and 60 at 0, then 36

    // An advance leaves out its own end point: the notes at beat 0 are not sent when the position
    // arrives there, but by the next call.
    auto notes = advance (lesson, 4.0);
    EXPECT_TRUE (notes.empty()); // the lead-in ends just before beat 0
    notes = advance (lesson, 1.0);
    // The pedal note lasts from 0.5 to 0.69 (0.95 of its 0.2 beats), so it starts and stops within
    // this single beat. The note 48 goes on sounding.
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_TRUE (notes[0].on && notes[0].pitch == 48 && !notes[0].pedal);
    EXPECT_TRUE (notes[1].on && notes[1].pitch == 36 && notes[1].pedal); // starts and stops here: on first
    EXPECT_TRUE (!notes[2].on && notes[2].pitch == 36 && notes[2].pedal);

    // This ends at beat 1.75, short of the stop at 1.9.
    notes = advance (lesson, 0.75);
    EXPECT_TRUE (notes.empty());
    notes = advance (lesson, 0.25); // stops at 0.95 of its length: 1.9
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_FALSE (notes[0].on);
}

TEST_F (LessonClock, WaitModeSoundsTheOtherHandOnlyOnceTheStepIsPlayed)
{
    start (songOf ({ { 0, 1, 60, 0 }, { 0, 1, 48, 1 } }), Lesson::waitMode, Lesson::practiseRightHand);
    // Ten seconds cover the lead-in and a long wait. The left-hand note belongs to the beat being
    // waited for, so it is held back with the step.
    EXPECT_TRUE (advance (lesson, 10.0).empty());
    EXPECT_DOUBLE_EQ (lesson.position, 0.0);
    lesson.keyDown (60, 1.0f);
    const auto notes = advance (lesson, 0.1);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].pitch, 48);
}

TEST_F (LessonClock, LoopsRepeatWholeBars)
{
    int onRepeat = 0;
    lesson.onRepeat = [&] { ++onRepeat; };
    // The note ends at 7.5, inside the second bar, so a loop that turned at the last note instead
    // of the bar line would come too early.
    start (songOf ({ { 0, 7.5, 60 } }), Lesson::realTimeMode);
    lesson.loop = true;

    advance (lesson, 4.0);
    lesson.keyDown (60, 1.0f);
    advance (lesson, 7.5);
    EXPECT_EQ (lesson.repeats, 0);
    advance (lesson, 0.5); // beat 8: the end of the second bar
    EXPECT_EQ (lesson.repeats, 1);
    EXPECT_EQ (onRepeat, 1);
    EXPECT_DOUBLE_EQ (lesson.position, 0.0); // no lead-in
    EXPECT_FALSE (lesson.finished);
    // Counts run on across repetitions: each pass adds its one note to the expected ones, and the
    // hit of the first pass stays.
    EXPECT_EQ (lesson.expectedCount, 2);
    EXPECT_EQ (lesson.rightCount, 1);
    // The key was never released, and a repetition must not forget it.
    EXPECT_TRUE (lesson.heldKeys[60]);
    EXPECT_EQ (recorder.take(), Strings ({ "hit 0", "repeated" }));

    advance (lesson, 8.0); // missed this time
    EXPECT_EQ (lesson.repeats, 2);
    EXPECT_EQ (lesson.missedCount, 1);
    EXPECT_EQ (lesson.expectedCount, 3);

    lesson.restart();
    EXPECT_EQ (lesson.repeats, 3);
    // 4 + 7.5 + 0.5 + 8 beats. The explicit restart counts as a third repetition but adds no time.
    EXPECT_DOUBLE_EQ (lesson.elapsedBeats, 20.0); // never rewound by a repetition
}

TEST_F (LessonClock, TheEndWaitsForTheListener)
{
    start (songOf ({ { 0, 1, 60 } }), Lesson::realTimeMode);
    // The position gets to beat 2, past the end of the only note, yet the lesson stays unfinished
    // as long as the listener holds it.
    recorder.holding = true;
    advance (lesson, 6.0);
    EXPECT_FALSE (lesson.finished);
    recorder.holding = false;
    advance (lesson, 0.01);
    EXPECT_TRUE (lesson.finished);

    // Once finished, time no longer moves the position.
    const double was = lesson.position;
    advance (lesson, 1.0);
    EXPECT_EQ (lesson.position, was);
    // No wrong key was struck, which shows as a very large time instead of a special value.
    EXPECT_GT (lesson.secondsSinceWrong, 1e9);

    lesson.keyDown (60, 1.0f); // finished: only the held keys and the release report
    lesson.keyUp (60);
    EXPECT_EQ (recorder.take(), Strings ({ "missed 0", "released 60" }));
}

TEST_F (LessonClock, AnEmptySongIsFinishedAtOnce)
{
    start (Song(), Lesson::waitMode);
    EXPECT_TRUE (lesson.finished);
    // An index outside the notes gives 0 instead of reading past the end.
    EXPECT_EQ (lesson.noteState (5), 0);
    // Pitches outside 0 to 127 are ignored, and even the release makes no report.
    lesson.keyDown (128, 1.0f);
    lesson.keyUp (-1);
    EXPECT_TRUE (recorder.take().empty());
}

TEST_F (LessonClock, ListenModeJudgesNothing)
{
    start (songOf ({ { 0, 2, 60 }, { 0, 1, 64 }, { 1, 1, 67 } }), Lesson::listenMode);
    EXPECT_EQ (lesson.expectedCount, 0);
    EXPECT_TRUE (lesson.steps.empty());

    advance (lesson, 4.0);
    EXPECT_EQ (lesson.noteState (0), Lesson::expected); // sounding from its start
    EXPECT_EQ (lesson.noteState (2), Lesson::pending);
    EXPECT_EQ (lesson.expectedPitches(), (std::vector<int>{ 60, 64 }));

    // Note 64 falls silent at 0.95 and goes back to pending, neither hit nor missed. Note 60,
    // twice as long, sounds until 1.9.
    advance (lesson, 0.95);
    EXPECT_EQ (lesson.noteState (1), Lesson::pending); // stops sounding at 0.95 of its length
    EXPECT_EQ (lesson.expectedPitches(), (std::vector<int>{ 60 }));

    // A key in listen mode is never wrong, but its release is still reported.
    lesson.keyDown (50, 1.0f);
    EXPECT_EQ (lesson.wrongCount, 0);
    lesson.keyUp (50);
    EXPECT_EQ (recorder.take(), Strings ({ "released 50" }));
}

//==============================================================================
using LessonImpro = Fixture;

TEST_F (LessonImpro, FreeKeysAreRecordedIntoTheFrame)
{
    auto song = songOf ({ { 0, 1, 72, 0 } });
    song.improFrame = std::make_shared<ImproFrame>();
    song.improFrame->bars = 2;
    // One note in the song's own take shows two things: the lesson starts with an empty take, and
    // recording leaves this one alone.
    song.improFrame->take.push_back ({}); // the lesson's copy starts empty

    std::vector<std::pair<int, bool>> freeNotes;
    // Free notes arrive through this callback, once on press and once on release; the Recorder
    // hears only of the release.
    lesson.onFreeNote = [&] (int pitch, float, double, bool on) { freeNotes.push_back ({ pitch, on }); };
    start (song, Lesson::realTimeMode, Lesson::practiseBothHands);
    EXPECT_TRUE (lesson.frame.take.empty());
    EXPECT_EQ (lesson.improZone()->kind, Lesson::rightZone);

    lesson.position = 0.0;
    lesson.keyDown (72, 1.0f); // expected: a hit, not a free note
    // The velocity of 3 is above the range and is recorded as 1.
    lesson.keyDown (65, 3.0f); // free
    lesson.keyDown (50, 1.0f); // left of the zone: wrong
    // The recorded length is the distance between the positions at press and release, here 1.5 -
    // 0.
    lesson.position = 1.5;
    lesson.keyUp (65);
    EXPECT_EQ (recorder.take(), Strings ({ "hit 0", "wrong 50", "released 65" }));
    ASSERT_EQ (lesson.frame.take.size(), 1u);
    EXPECT_EQ (lesson.frame.take[0].pitch, 65);
    EXPECT_EQ (lesson.frame.take[0].velocity, 1.0f);
    EXPECT_DOUBLE_EQ (lesson.frame.take[0].length, 1.5);
    EXPECT_EQ (freeNotes, (std::vector<std::pair<int, bool>>{ { 65, true }, { 65, false } }));
    EXPECT_TRUE (song.improFrame->take.size() == 1); // the song's own frame is untouched
    EXPECT_EQ (lesson.frame.assessTake (-1).percent, 100);
}

TEST_F (LessonImpro, Zones)
{
    auto song = songOf ({ { 0, 1, 72 } });
    song.improFrame = std::make_shared<ImproFrame>();
    start (song, Lesson::realTimeMode);
    lesson.pedalSplit = 36;

    struct Case
    {
        int frameHand;
        std::optional<Lesson::ImproZone> override;
        bool free59, free60, free30, pedal40;
    };
    // Keys 59 and 60 lie on either side of the usual boundary at 60. Key 30 is below the pedal
    // split of 36, so it is free only for the pedals, as is pedal key 40. An override replaces the
    // frame's choice: a left zone up to 62 frees both 59 and 60, and the unknown kind 9 frees
    // nothing.
    const Case cases[] = {
        { ImproFrame::freeRightHand, {}, false, true, false, false },
        { ImproFrame::freeLeftHand, {}, true, false, false, false },
        { ImproFrame::freePedals, {}, false, false, true, true },
        { ImproFrame::freeBothHands, {}, true, true, false, false },
        { ImproFrame::freeRightHand, Lesson::ImproZone{ Lesson::leftZone, 62 }, true, true, false, false },
        { ImproFrame::freeRightHand, Lesson::ImproZone{ 9, 60 }, false, false, false, false },
    };
    for (const auto& c : cases)
    {
        // The lesson's own copy of the frame is changed here; the new hand takes effect without a
        // reset.
        lesson.frame.hand = c.frameHand;
        lesson.setImproZone (c.override);
        EXPECT_EQ (lesson.isFreeKey (59, false), c.free59) << c.frameHand;
        EXPECT_EQ (lesson.isFreeKey (60, false), c.free60) << c.frameHand;
        EXPECT_EQ (lesson.isFreeKey (30, false), c.free30) << c.frameHand;
        EXPECT_EQ (lesson.isFreeKey (40, true), c.pedal40) << c.frameHand;
    }
    // With the override gone, both hands free means no zone at all, although the keys themselves
    // are free, as the fourth row shows.
    lesson.setImproZone ({});
    lesson.frame.hand = ImproFrame::freeBothHands;
    EXPECT_FALSE (lesson.improZone());

    start (songOf ({ { 0, 1, 72 } }), Lesson::realTimeMode);
    EXPECT_FALSE (lesson.isFreeKey (80, false)); // no frame, no free keys
}

TEST_F (LessonImpro, AFrameWithoutNotesRunsToItsEnd)
{
    Song song;
    song.tempo = 60;
    song.improFrame = std::make_shared<ImproFrame>();
    song.improFrame->bars = 2;
    start (song, Lesson::waitMode);
    EXPECT_FALSE (lesson.finished);
    // Four beats of lead-in and two bars of four make 12 beats, so 11.5 is not enough. With no
    // steps there is nothing for wait mode to stop at, but unlike an empty song without a frame
    // this one is not finished at once.
    advance (lesson, 11.5);
    EXPECT_FALSE (lesson.finished);
    advance (lesson, 0.5);
    EXPECT_TRUE (lesson.finished);
}
} // namespace
