#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "practice/Lesson.h"
#include "views/ScoreNotation.h"
#include "viewshot/ViewScene.h"

#include <gtest/gtest.h>

namespace sn = mv::scorenotation;
using viewtest::N;
using viewtest::songOf;

TEST (ScoreLayout, StepRowsAndKeyRoom)
{
    struct Case
    {
        float height;
        bool pedal;
        int fifths, mode;
        float step, keyWidth;
    };
    const Case cases[] = {
        { 44.0f * 3.0f, false, 0, 0, 3.0f, 0.0f },   // at the lower limit
        { 44.0f * 2.8f, false, 0, 0, 2.8f, 0.0f },   // below it: smaller, to stay in view
        { 60.0f, false, 0, 0, 2.5f, 0.0f },          // but never below 2.5
        { 440.0f, false, 0, 0, 10.0f, 0.0f },        // 44 rows
        { 640.0f, true, 0, 0, 10.0f, 0.0f },         // 64 rows with a pedal staff
        { 44.0f * 14.0f, false, 0, 0, 14.0f, 0.0f }, // at the upper limit
        { 3000.0f, true, 0, 0, 14.0f, 0.0f },        // never above 14
        { 440.0f, false, 3, 0, 10.0f, 0.0f },        // "each": no key signature
        { 440.0f, false, 0, 1, 10.0f, 0.0f },        // key 0: none either
        { 440.0f, false, -3, 1, 10.0f, 3 * 17.0f + 6.0f },
        { 440.0f, false, 9, 1, 10.0f, 7 * 17.0f + 6.0f }, // beyond 7: room for 7
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "height " << c.height << " pedal " << c.pedal << " fifths "
                                         << c.fifths << " mode " << c.mode);
        const auto layout = sn::computeLayout (800.0f, c.height, c.pedal, c.fifths, c.mode);
        EXPECT_EQ (layout.rows(), c.pedal ? 64 : 44);
        EXPECT_FLOAT_EQ (layout.step, c.step);
        EXPECT_NEAR (layout.keyWidth, c.keyWidth, 1e-3);
        EXPECT_NEAR (layout.noteLeft, 15.0f * c.step + c.keyWidth, 1e-3);
        EXPECT_NEAR (layout.trebleBottom, (c.height - (float) layout.rows() * c.step) / 2.0f + 17.0f * c.step,
                     1e-3);
        EXPECT_FLOAT_EQ (layout.bassBottom - layout.trebleBottom, 18.0f * c.step);
        EXPECT_FLOAT_EQ (layout.nowX, layout.noteLeft + 0.22f * (800.0f - layout.noteLeft));
    }
}

TEST (ScoreLayout, NotesOnTheirStavesAndTheWindow)
{
    const auto layout = sn::computeLayout (800.0f, 440.0f, true, 0, 0);
    // Bottom lines: E4 on the treble staff, G2 on the bass and pedal staves.
    EXPECT_FLOAT_EQ (layout.noteY (sn::stepNumber (64, 0), 0), layout.trebleBottom);
    EXPECT_FLOAT_EQ (layout.noteY (sn::stepNumber (43, 0), 1), layout.bassBottom);
    EXPECT_FLOAT_EQ (layout.noteY (sn::stepNumber (43, 0), 2), layout.pedalBottom);
    // F5, the treble top line; C sharp and D flat sit on different steps.
    EXPECT_FLOAT_EQ (layout.noteY (sn::stepNumber (77, 0), 0), layout.trebleBottom - 8.0f * layout.step);
    EXPECT_EQ (sn::stepNumber (61, 1), 35);
    EXPECT_EQ (sn::stepNumber (61, -1), 36);
    EXPECT_EQ (sn::stepNumber (60, 0), 35);

    const double p = 12.5;
    EXPECT_FLOAT_EQ (layout.xOf (p, p), layout.nowX);
    EXPECT_NEAR (layout.xOf (layout.firstBeat (p) + 1.0, p), layout.noteLeft, 1e-3);
    EXPECT_NEAR (layout.xOf (layout.lastBeat (p, 800.0f) - 1.0, p), 800.0f, 1e-3);
}

TEST (ScoreNotation, CountIn)
{
    EXPECT_EQ (sn::countIn (-4.0), 4);
    EXPECT_EQ (sn::countIn (-2.5), 3);
    EXPECT_EQ (sn::countIn (-0.01), 1);
    EXPECT_EQ (sn::countIn (0.0), std::nullopt);
    EXPECT_EQ (sn::countIn (3.0), std::nullopt);
}

TEST (ScoreNotation, WaitingHintNamesTheNotesAsWritten)
{
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    mv::Lesson idle;
    EXPECT_EQ (sn::waitingHint (idle, mv::NoteWriting::simple), juce::String::fromUTF8 ("Joue : "));

    // A chord C4, E flat 4, G4 expected at beat 4: the E flat is named as the song writes it,
    // not as a sharp as C major would prefer.
    auto song = songOf (
        { { 0, 1, 48, 1 }, { 1, 1, 50, 1 }, { 2, 1, 52, 1 }, { 4, 1, 60 }, { 4, 1, 63 }, { 4, 1, 67 } });
    song.notes[4].spelling = -1;
    mv::ViewSceneSettings settings;
    settings.beat = 4.0;
    mv::ViewScene scene (song, settings);
    ASSERT_TRUE (scene.lesson.waiting);
    EXPECT_EQ (sn::waitingHint (scene.lesson, mv::NoteWriting::simple),
               juce::String::fromUTF8 ("Joue : Do + Mib + Sol"));

    ASSERT_TRUE (mv::i18n::setLanguage ("en"));
    EXPECT_EQ (sn::waitingHint (scene.lesson, mv::NoteWriting::solfege), "Play: C + Eb + G");
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
}
