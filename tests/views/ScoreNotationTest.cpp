#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "practice/Lesson.h"
#include "views/ScoreNotation.h"
#include "views/ViewScene.h"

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
        { 60.0f, false, 0, 0, 3.0f, 0.0f },          // below it: still 3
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

TEST (ScoreNotation, LedgerLines)
{
    struct Case
    {
        int step, hand;
        std::vector<int> lines;
    };
    const Case cases[] = {
        { 35, 0, { 35 } },     // middle C under the treble staff
        { 35, 1, { 35 } },     // and above the bass staff
        { 36, 0, {} },         // D4 hangs under the bottom line
        { 33, 0, { 35, 33 } }, // A3 on the treble staff
        { 48, 0, { 47 } },     // B5
        { 49, 0, { 47, 49 } }, // C6
        { 23, 1, { 23 } },     // E2
        { 22, 2, { 23 } },     // D2 on the pedal staff
        { 41, 0, {} },         { 29, 1, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sn::ledgerLineSteps (c.step, c.hand), c.lines) << "step " << c.step << " hand " << c.hand;
}

TEST (ScoreNotation, HeadStemFlagsAndDot)
{
    struct Case
    {
        double length;
        int step, hand;
        bool hollow, stem, stemUp;
        int flags;
        bool dot, dotRaised;
    };
    const Case cases[] = {
        { 1.0, 37, 0, false, true, true, 0, false, false },  // quarter E4, stem up
        { 1.0, 41, 0, false, true, false, 0, false, false }, // quarter on the middle line: stem down
        { 1.999, 38, 0, true, true, true, 0, false, false }, // hollow from 2 beats
        { 1.99, 38, 0, false, true, true, 0, false, false },
        { 3.0, 39, 0, true, true, true, 0, true, true },      // dotted half on a line: dot raised
        { 3.0, 38, 0, true, true, true, 0, true, false },     // in a space: not raised
        { 4.0, 38, 0, true, false, true, 0, false, false },   // whole: no stem
        { 0.75, 28, 1, false, true, true, 1, true, false },   // dotted eighth, bass staff
        { 0.5, 29, 1, false, true, false, 1, false, false },  // eighth on the bass middle line
        { 0.375, 38, 0, false, true, true, 2, true, false },  // two flags and a dot
        { 0.25, 38, 2, false, true, false, 2, false, false }, // pedal staff, above its middle
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << "length " << c.length << " step " << c.step << " hand " << c.hand);
        const auto shape = sn::noteShape (c.length, c.step, c.hand);
        EXPECT_EQ (shape.hollow, c.hollow);
        EXPECT_EQ (shape.stem, c.stem);
        EXPECT_EQ (shape.stemUp, c.stemUp);
        EXPECT_EQ (shape.flags, c.flags);
        EXPECT_EQ (shape.dot, c.dot);
        EXPECT_EQ (shape.dotRaised, c.dotRaised);
    }
}

TEST (ScoreNotation, AccidentalsByKeyHoldToTheEndOfTheBar)
{
    // C major: F#4, F#4, F natural, F#5 in bar 1, then F#4 in bar 2; a left-hand F#3 in bar 1.
    auto song = songOf (
        { { 0, 0.5, 66 }, { 0.5, 0.5, 66 }, { 1, 1, 65 }, { 2, 1, 78 }, { 3, 1, 54, 1 }, { 4, 1, 66 } });
    using A = std::vector<std::optional<int>>;
    EXPECT_EQ (sn::computeAccidentals (song, mv::NoteWriting::simple, 1), (A{ 1, std::nullopt, 0, 1, 1, 1 }));
    // "each" never draws a natural, and repeats every sharp.
    EXPECT_EQ (sn::computeAccidentals (song, mv::NoteWriting::simple, 0), (A{ 1, 1, std::nullopt, 1, 1, 1 }));

    // G major: F# is in the key; F natural needs its sign, and a flat key asks for naturals on B.
    song.keyFifths = 1;
    EXPECT_EQ (sn::computeAccidentals (song, mv::NoteWriting::simple, 1),
               (A{ std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt }));
    auto flats = songOf ({ { 0, 1, 70 }, { 1, 1, 71 }, { 2, 1, 70 } }, -2);
    EXPECT_EQ (sn::computeAccidentals (flats, mv::NoteWriting::simple, 1), (A{ std::nullopt, 0, -1 }));

    EXPECT_TRUE (sn::computeAccidentals (mv::Song(), mv::NoteWriting::simple, 1).empty());
    EXPECT_EQ (sn::notesFingerprint ({}, false), 0.0);
    EXPECT_EQ (sn::notesFingerprint ({}, true), 0.0);
}

TEST (ScoreNotation, ChordNamesStackFromTheHighestPitchInEachHand)
{
    // C-E-G in the right hand over C-G in the left, all at beat 0, song order by pitch.
    const auto song =
        songOf ({ { 0, 1, 48, 1 }, { 0, 1, 55, 1 }, { 0, 1, 60 }, { 0, 1, 64 }, { 0, 1, 67 }, { 1, 1, 72 } });
    const auto layout = sn::computeLayout (800.0f, 440.0f, false, 0, 0);
    const float step = layout.step;
    for (const int place : { 0, 1 })
    {
        SCOPED_TRACE (place == 0 ? "names below" : "names above");
        const auto top = [&] (size_t i)
        { return sn::nameTop (song, i, place, mv::NoteWriting::simple, layout); };
        // G above E above C, one name height apart.
        EXPECT_NEAR (top (3) - top (4), 1.9f * step, 1e-3);
        EXPECT_NEAR (top (2) - top (3), 1.9f * step, 1e-3);
        // The left hand keeps its own stack: G over C.
        EXPECT_NEAR (top (0) - top (1), 1.9f * step, 1e-3);
    }
    // Below: under the lowest head of the hand; the left hand under its own lowest head.
    const auto yC4 = layout.noteY (35, 0), yC3 = layout.noteY (sn::stepNumber (48, 0), 1);
    EXPECT_NEAR (sn::nameTop (song, 2, 0, mv::NoteWriting::simple, layout),
                 yC4 + 1.1f * step + 2 * 1.9f * step, 1e-3);
    EXPECT_NEAR (sn::nameTop (song, 4, 0, mv::NoteWriting::simple, layout), yC4 + 1.1f * step, 1e-3);
    EXPECT_NEAR (sn::nameTop (song, 1, 0, mv::NoteWriting::simple, layout), yC3 + 1.1f * step, 1e-3);
    // Above: over the highest stem top (stems of C, E and G go up, G's reaches highest), the
    // lowest pitch's name nearest to it.
    const auto yG4 = layout.noteY (39, 0);
    EXPECT_NEAR (sn::nameTop (song, 2, 1, mv::NoteWriting::simple, layout),
                 yG4 - 7 * step - 0.3f * step - 1.9f * step, 1e-3);
    EXPECT_NEAR (sn::nameTop (song, 4, 1, mv::NoteWriting::simple, layout),
                 yG4 - 7 * step - 0.3f * step - 3 * 1.9f * step, 1e-3);
    // A lone note above its staff's middle has its stem down: the name sits over its head.
    const auto yC5 = layout.noteY (42, 0);
    EXPECT_NEAR (sn::nameTop (song, 5, 1, mv::NoteWriting::simple, layout),
                 yC5 - step - 0.3f * step - 1.9f * step, 1e-3);
}

TEST (ScoreNotation, FootMarksPushNamesAway)
{
    auto song = songOf ({ { 0, 1, 40, 2 }, { 1, 1, 40, 2 } });
    song.notes[0].foot = 3; // left toe, below
    song.notes[1].foot = 1; // right toe, above
    auto plain = song;
    plain.notes[0].foot = plain.notes[1].foot = 0;
    const auto layout = sn::computeLayout (800.0f, 640.0f, true, 0, 0);
    EXPECT_NEAR (sn::nameTop (song, 0, 0, mv::NoteWriting::simple, layout)
                     - sn::nameTop (plain, 0, 0, mv::NoteWriting::simple, layout),
                 2 * layout.step, 1e-3);
    EXPECT_NEAR (sn::nameTop (plain, 1, 1, mv::NoteWriting::simple, layout)
                     - sn::nameTop (song, 1, 1, mv::NoteWriting::simple, layout),
                 2 * layout.step, 1e-3);
    // A foot on the other side changes nothing.
    EXPECT_FLOAT_EQ (sn::nameTop (song, 1, 0, mv::NoteWriting::simple, layout),
                     sn::nameTop (plain, 1, 0, mv::NoteWriting::simple, layout));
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
