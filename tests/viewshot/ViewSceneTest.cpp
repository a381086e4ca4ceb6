/*
 * Builds lesson scenes from a five-note song and checks the state each one starts in. The
 * ViewScene constructor takes the song and the settings and brings the lesson to the asked beat,
 * so the tests only read the lesson, the sounding keys and the keyboard state afterwards. Note
 * indexes follow the sorted song, not the order the notes are written in.
 */
#include "views/ViewTestSupport.h"

#include "viewshot/ViewScene.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace viewtest;

namespace
{
// C4 D4 E4 F4, one a beat, right hand; a left-hand C3 held under the first two.
const auto scale = [] {
    // The fourth value is the hand: 1 for C3, the default 0 for the rest.
    return songOf ({ { 0, 1, 60 }, { 1, 1, 62 }, { 2, 1, 64 }, { 3, 1, 65 }, { 0, 2, 48, 1 } });
};

std::vector<int> states (const Lesson& lesson)
{
    std::vector<int> result;
    for (unsigned i = 0; i < lesson.song.notes.size(); ++i)
        result.push_back (lesson.noteState (i));
    return result;
}

TEST (ViewScene, DrivesTheLessonToTheBeatAsALearnerWould)
{
    constexpr int P = Lesson::pending, E = Lesson::expected, H = Lesson::hit, M = Lesson::missed,
                  A = Lesson::playedByProgram;
    // The song sorted: C3 (0), C4 (1), D4 (2), E4 (3), F4 (4).
    const struct
    {
        int mode, hands;
        double beat;
        std::vector<int> states;
        std::vector<int> expected;
    } cases[] = {
        { Lesson::waitMode, Lesson::practiseBothHands, 2.0, { H, H, H, E, P }, { 64 } },
        { Lesson::waitMode, Lesson::practiseBothHands, 1.5, { H, H, H, E, P }, { 64 } }, // E4 is next
        { Lesson::waitMode, Lesson::practiseBothHands, 1.0, { H, H, E, P, P }, { 62 } }, // waits at D4
        { Lesson::waitMode, Lesson::practiseBothHands, -2.0, { E, E, P, P, P }, { 48, 60 } },
        { Lesson::waitMode, Lesson::practiseRightHand, 1.0, { A, H, E, P, P }, { 62 } },
        { Lesson::realTimeMode, Lesson::practiseBothHands, 2.0, { M, M, M, E, P }, { 64 } },
        { Lesson::listenMode, Lesson::practiseBothHands, 1.5, { E, P, E, P, P }, { 48, 62 } },
    };

    for (const auto& c : cases)
    {
        ViewSceneSettings settings;
        settings.mode = c.mode;
        settings.hands = c.hands;
        settings.beat = c.beat;
        ViewScene scene (scale(), settings);

        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " hands " + std::to_string (c.hands) + " beat "
                      + std::to_string (c.beat));
        EXPECT_EQ (states (scene.lesson), c.states);
        EXPECT_EQ (scene.lesson.expectedPitches(), c.expected);
        // In wait mode the lesson stops for keys, so from beat 0 on only states and expected
        // pitches are compared. The other modes, and beat -2 before the first note, must reach the
        // asked beat.
        if (c.mode != Lesson::waitMode || c.beat < 0.0)
        {
            EXPECT_NEAR (scene.lesson.position, c.beat, 1e-5);
        }
    }
}

TEST (ViewScene, FollowsTheKeysTheProgramSounds)
{
    // C3 lasts from beat 0 to 2 in the hand not practised, so beat 1 falls inside it and beat 2.5
    // after it.
    ViewSceneSettings settings;
    settings.hands = Lesson::practiseRightHand;
    settings.beat = 1.0;
    ViewScene atOne (scale(), settings);
    EXPECT_TRUE (atOne.soundedKeys[48]) << "the left hand's C3 sounds from beat 0";

    settings.beat = 2.5;
    ViewScene later (scale(), settings);
    EXPECT_FALSE (later.soundedKeys[48]) << "and stops before beat 2";
}

TEST (ViewScene, PressedKeysAreHeldAndJudgedAndTheWrongKeyFlashes)
{
    ViewSceneSettings settings;
    settings.beat = 1.0;
    // 62 is the D4 due at beat 1; 70 is in no note of the song.
    settings.pressed = { 62, 70 };
    // This key replaces 70 as the last wrong pitch without being counted: wrongCount stays 1.
    settings.wrongKey = 71;
    ViewScene scene (scale(), settings);

    EXPECT_TRUE (scene.keyboardState.isNoteOnForChannels (0xffff, 62));
    EXPECT_TRUE (scene.keyboardState.isNoteOnForChannels (0xffff, 70));
    EXPECT_TRUE (scene.lesson.heldKeys[62]);
    EXPECT_EQ (scene.lesson.noteState (2), Lesson::hit);
    EXPECT_EQ (scene.lesson.wrongCount, 1) << "70 was judged wrong";
    EXPECT_EQ (scene.lesson.lastWrongPitch, 71);
    EXPECT_EQ (scene.lesson.secondsSinceWrong, 0.0);
}
} // namespace
