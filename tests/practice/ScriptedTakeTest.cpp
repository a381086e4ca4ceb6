// A learner who plays every expected note on time drives a whole song, tick by tick as the
// main screen does, in each mode and for different hands.

#include "LessonTestHelpers.h"
#include "practice/Scoring.h"
#include "song/BuiltInSongs.h"

#include <gtest/gtest.h>

#include <set>

using namespace mv;
using namespace lessontest;

namespace
{
/** "Ode à la joie (deux mains)": 30 right-hand and 8 left-hand notes over 32 beats at 84 beats
    per minute. */
Song odeToJoy()
{
    for (auto& song : builtInSongs())
        if (song.id == "builtin:ode-a-la-joie")
            return song;
    ADD_FAILURE() << "no built-in song builtin:ode-a-la-joie";
    return {};
}

// One run and its expected totals. programNotes counts the notes the program plays itself, those
// of the hand the learner does not practise: 30 for the left hand, 8 for the right, and the whole
// song of 38 when listening.
struct Script
{
    const char* name;
    int mode, hands;
    std::set<double> skippedStarts; // right-hand notes the learner leaves out
    int expected, right, missed, wrong, percent, programNotes;
};

std::ostream& operator<< (std::ostream& os, const Script& s) { return os << s.name; }

struct ScriptedTake : ::testing::TestWithParam<Script>
{
};

TEST_P (ScriptedTake, RunsTheSongFromStartToEnd)
{
    const auto& script = GetParam();
    Lesson lesson;
    Scoring scoring;
    scoring.judgeRhythm = 1;
    lesson.setListener (&scoring);
    lesson.setSong (odeToJoy());
    lesson.setMode (script.mode);
    lesson.setHands (script.hands);

    std::vector<std::pair<int, double>> held; // key, position at which to release it
    // Indices of notes already struck. A step can stay current over several ticks, and without
    // this set its keys would be struck again on each of them.
    std::set<unsigned> pressed;
    bool wrongKeyPlayed = false;
    int programOn = 0, programOff = 0;

    // The tick limit ends a run that gets stuck; the check of finished below then fails instead of
    // the test hanging.
    for (int tick = 0; tick < 10000 && !lesson.finished; ++tick)
    {
        for (const auto& note : advance (lesson, 1.0 / 60.0))
            ++(note.on ? programOn : programOff);

        // Releases come before the strikes of the same tick, so a repeated pitch is let go before
        // it is struck again.
        for (auto it = held.begin(); it != held.end();)
        {
            if (lesson.position >= it->second)
            {
                lesson.keyUp (it->first);
                it = held.erase (it);
            }
            else
                ++it;
        }

        if (lesson.currentStep < lesson.steps.size()
            && lesson.position >= lesson.steps[lesson.currentStep].beat)
        {
            for (auto index : lesson.steps[lesson.currentStep].notes)
            {
                // The starts are compared exactly, which works because 5.0 and 20.0 are whole
                // beats. A skipped note does not enter pressed; it is passed over again on each
                // tick until the step moves on.
                const auto& note = lesson.song.notes[index];
                if (pressed.count (index) > 0
                    || (note.hand == 0 && script.skippedStarts.count (note.start) > 0))
                    continue;
                pressed.insert (index);
                lesson.keyDown (note.pitch, 0.8f);
                held.push_back ({ note.pitch, note.start + note.length });
            }
        }

        // One wrong key at beat 8, struck and released at once. It counts as one wrong note in the
        // four practising runs and as none when listening.
        if (!wrongKeyPlayed && lesson.position >= 8.0)
        {
            wrongKeyPlayed = true;
            lesson.keyDown (61, 0.8f);
            lesson.keyUp (61);
        }
    }

    EXPECT_TRUE (lesson.finished);
    EXPECT_EQ (lesson.expectedCount, script.expected);
    EXPECT_EQ (scoring.expected, script.expected);
    EXPECT_EQ (scoring.right, script.right);
    EXPECT_EQ (lesson.rightCount, script.right);
    EXPECT_EQ (scoring.missed, script.missed);
    EXPECT_EQ (lesson.missedCount, script.missed);
    EXPECT_EQ (scoring.wrong, script.wrong);
    EXPECT_EQ (scoring.offRhythm, 0);
    EXPECT_EQ (scoring.percent(), script.percent);
    EXPECT_EQ (programOn, script.programNotes);
    EXPECT_EQ (programOff, script.programNotes);
    EXPECT_GE (lesson.position, 32.0);
}

// A wrong note adds half a note to the divisor, and the result is rounded down: 38 / 38.5 gives
// 98, 8 / 8.5 gives 94, 36 / 38.5 gives 93 and 30 / 30.5 gives 98. Listening judges nothing, hence
// -1.
INSTANTIATE_TEST_SUITE_P (
    Lesson, ScriptedTake,
    ::testing::Values (
        Script{ "waitBothHands", Lesson::waitMode, Lesson::practiseBothHands, {}, 38, 38, 0, 1, 98, 0 },
        Script{ "waitLeftHand", Lesson::waitMode, Lesson::practiseLeftHand, {}, 8, 8, 0, 1, 94, 30 },
        Script{ "realTimeBothHandsTwoLeftOut",
                Lesson::realTimeMode,
                Lesson::practiseBothHands,
                { 5.0, 20.0 },
                38,
                36,
                2,
                1,
                93,
                0 },
        Script{ "realTimeRightHand",
                Lesson::realTimeMode,
                Lesson::practiseRightHand,
                {},
                30,
                30,
                0,
                1,
                98,
                8 },
        Script{ "listen", Lesson::listenMode, Lesson::practiseBothHands, {}, 0, 0, 0, 0, -1, 38 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
