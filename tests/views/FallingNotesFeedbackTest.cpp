/*
 * Checks how the falling notes view answers playing: rating labels, flashes, sparks, the streak
 * and the colour of held keys. Keys go into the lesson, and the view learns of them at its next
 * advance, so tick and play both end with one while release leaves it to the next call. Most
 * checks read the view's own lists; where place and colour matter, a painted image is sampled
 * instead. Waiting-mode tests let the clock stop at a step, and real-time tests choose how late a
 * key comes.
 */
#include "FallingNotesStage.h"

#include "i18n/Translation.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace viewtest;

namespace
{
/** Takes played into a real lesson, a tick at a time, as the main screen drives it. */
struct FallingNotesFeedbackTest : ::testing::Test, FallingStage
{
    // The lesson's advance needs somewhere to put its notes; the tests here do not read them.
    std::vector<Lesson::AppNote> appNotes;

    // Ratings are compared as French texts, and the language is global, so a test cannot rely on
    // what ran before it.
    void SetUp() override { i18n::setLanguage ("fr"); }

    void start (const Song& song, ViewSceneSettings settings = {})
    {
        show (song, settings);
        // A fixed seed makes the random sparks the same on each run.
        view->random.setSeed (42);
        view->advance (0.0); // takes the song in
    }

    /** The clock and the view move on together. */
    void tick (double seconds)
    {
        appNotes.clear();
        // The lesson goes first: the view then looks at the state for the new position, not the
        // one before it.
        lesson().advance (seconds, appNotes);
        view->advance (seconds);
    }

    /** Keys go down together, then the view looks (at the same position). */
    void play (std::initializer_list<int> keys)
    {
        for (int key : keys)
            lesson().keyDown (key, 0.8f);
        // A step of zero seconds lets the view notice the keys without ageing its labels and
        // flashes.
        view->advance (0.0);
    }

    void release (std::initializer_list<int> keys)
    {
        for (int key : keys)
            lesson().keyUp (key);
    }

    juce::String lastLabel() const
    {
        // Calling back() on an empty list is undefined, so no label reads as an empty text and the
        // comparison simply fails.
        return view->labels.empty() ? juce::String() : view->labels.back().text;
    }

    /** Waiting mode: plays the steps one after another (each key released after). */
    void playSteps (std::initializer_list<int> keys)
    {
        for (int key : keys)
        {
            // One second covers the one-beat gap between the notes of scale(). The note at beat 0
            // is due from the start, so tests play it directly before calling this.
            tick (1.0); // the waiting clock stops at the step
            play ({ key });
            release ({ key });
        }
    }

    static Song scale (int count)
    {
        Song song = songOf ({});
        // Note i starts at beat i with pitch 60 + i, so a note's index can be read from its key:
        // 61 is index 1.
        for (int i = 0; i < count; ++i)
            song.notes.push_back ({ (double) i, 0.5, 60 + i, 0, 0 });
        return song;
    }
};

TEST_F (FallingNotesFeedbackTest, InWaitingModeEveryHitIsRightUnlessTheTakeMarksItOffRhythm)
{
    start (scale (4));
    play ({ 60 });
    EXPECT_EQ (lastLabel(), "Juste");
    EXPECT_EQ (view->streak, 1);

    // Rhythm judged: the note the take marks off rhythm is rated so, and breaks no streak but
    // adds nothing to it.
    view->judgesRhythm = [] { return true; };
    // Stands in for the take: the warning colour on index 1, key 61, is what marks that note as
    // off rhythm.
    view->noteColourOverride = [] (size_t index) -> std::optional<juce::Colour>
    {
        if (index == 1)
            return theme::warning;
        return std::nullopt;
    };
    release ({ 60 });
    playSteps ({ 61 });
    EXPECT_EQ (lastLabel(), "Hors rythme");
    EXPECT_EQ (view->labels.back().colour, theme::warning);
    EXPECT_EQ (view->streak, 1);
    // The streak goes from 1 to 2 here, which shows that the off-rhythm note neither reset it nor
    // counted.
    playSteps ({ 62 });
    EXPECT_EQ (lastLabel(), "Juste");
    EXPECT_EQ (view->streak, 2);
}

TEST_F (FallingNotesFeedbackTest, RealTimeRatingsFollowTheToleranceAndRhythmJudging)
{
    const struct
    {
        bool judge;
        const char* ratings[3];
        int streak;
    } cases[] = {
        { true, { "Parfait", "Bien", "Hors rythme" }, 2 },
        { false, { "Parfait", "Bien", "Juste" }, 3 }, // a late note still counts
    };
    for (const auto& c : cases)
    {
        // Notes at 0, 2 and 4 played 0.125, 0.25 and 0.375 beat late (tolerance 0.25).
        start (songOf ({ { 0.0, 1.0, 60 }, { 2.0, 1.0, 62 }, { 4.0, 1.0, 64 } }),
               sceneAt (0.0, Lesson::realTimeMode));
        // The lateness below is counted from zero, so another starting position would shift all
        // three notes.
        ASSERT_EQ (lesson().position, 0.0);
        view->judgesRhythm = [judge = c.judge] { return judge; };
        // The ticks add up to 0.125, 2.25 and 4.375, and less the starts 0, 2 and 4 that leaves
        // 0.125, 0.25 and 0.375. The second lies exactly on the tolerance and still rates "Bien".
        // These are binary fractions, so the sums are exact.
        const double seconds[] = { 0.125, 2.125, 2.125 };
        const int keys[] = { 60, 62, 64 };
        for (int i = 0; i < 3; ++i)
        {
            tick (seconds[i]);
            play ({ keys[i] });
            EXPECT_EQ (lastLabel(), c.ratings[i]) << "judge " << c.judge << ", note " << i;
            if (i == 0)
            {
                EXPECT_EQ (view->labels.back().colour, juce::Colour (0xffffc857));
            }
        }
        EXPECT_EQ (view->streak, c.streak) << "judge " << c.judge;
    }
}

TEST_F (FallingNotesFeedbackTest, AChordGivesOneLabelAndAFlashPerNote)
{
    start (songOf ({ { 0.0, 1.0, 60 }, { 0.0, 1.0, 64 }, { 0.0, 1.0, 67 } }));
    play ({ 60, 64, 67 });
    EXPECT_EQ (view->labels.size(), 1u);
    ASSERT_EQ (view->flashes.size(), 3u);
    EXPECT_EQ (view->flashes[1].pitch, 64);
    EXPECT_EQ (view->flashes[1].colour, paletteColour (lesson().song.notes[1]));
    EXPECT_EQ (view->streak, 3);

    // Flashes and the label die by age.
    view->advance (FallingNotesView::flashLife + 0.01);
    EXPECT_TRUE (view->flashes.empty());
    EXPECT_EQ (view->labels.size(), 1u);
    // The label outlived the flashes above; with this step its age passes labelLife too.
    view->advance (FallingNotesView::labelLife);
    EXPECT_TRUE (view->labels.empty());
}

TEST_F (FallingNotesFeedbackTest, ListeningProducesNothing)
{
    start (scale (8), sceneAt (0.0, Lesson::listenMode));
    // 120 ticks of 0.1 are 12 seconds, enough for the eight one-beat steps to pass and for the
    // time after the end.
    for (int i = 0; i < 120; ++i)
    {
        tick (0.1);
        EXPECT_TRUE (view->flashes.empty() && view->labels.empty() && view->sparks.empty()) << i;
    }
    EXPECT_EQ (view->streak, 0);
}

TEST_F (FallingNotesFeedbackTest, TheStreakOutlivesALoopRoundButNotARestartOrANewSong)
{
    start (scale (4));
    play ({ 60 });
    release ({ 60 });
    playSteps ({ 61, 62 });
    ASSERT_EQ (view->streak, 3);

    // A restart clears the flashes but keeps the streak, so the next hit takes it from 3 to 4; the
    // reset further down sets it to 0.
    lesson().restart(); // a loop round
    view->advance (0.0);
    EXPECT_EQ (view->streak, 3);
    EXPECT_TRUE (view->flashes.empty());
    play ({ 60 });
    EXPECT_EQ (view->streak, 4);
    release ({ 60 });

    lesson().reset(); // the piece starts again
    view->advance (0.0);
    EXPECT_EQ (view->streak, 0);

    // A different song with as many notes: its own longest note, no streak carried over.
    tick (4.0);
    play ({ 60 });
    ASSERT_EQ (view->streak, 1);
    auto other = scale (4);
    // The other notes last 0.5, so a longest note of 7 can only come from measuring the new song,
    // although the note count is unchanged.
    other.notes[2].length = 7.0;
    lesson().setSong (other);
    view->advance (0.0);
    EXPECT_EQ (view->streak, 0);
    EXPECT_DOUBLE_EQ (view->longestNote(), 7.0);
}

TEST_F (FallingNotesFeedbackTest, AWrongOrMissedNoteBreaksTheStreak)
{
    start (scale (4));
    play ({ 60 });
    ASSERT_EQ (view->streak, 1);
    play ({ 70 }); // wrong
    EXPECT_EQ (view->streak, 0);

    start (songOf ({ { 0.0, 1.0, 60 }, { 2.0, 1.0, 62 } }), sceneAt (0.0, Lesson::realTimeMode));
    play ({ 60 });
    ASSERT_EQ (view->streak, 1);
    tick (3.0); // 62 passes unplayed
    // Makes sure that the streak fell because of a missed note and not for some other reason.
    ASSERT_EQ (lesson().noteState (1), Lesson::missed);
    EXPECT_EQ (view->streak, 0);
}

TEST_F (FallingNotesFeedbackTest, TheStreakShowsFromFiveOnTheWritingSide)
{
    const juce::Colour gold (0xffffc857);
    // Counts pixels close to gold in the rows 38 to 65, from fromX up to but not including toX.
    const auto goldPixels = [this, gold] (int fromX, int toX)
    {
        int count = 0;
        for (int y = 38; y < 66; ++y)
            for (int x = fromX; x < toX; ++x)
                count += near (image.getPixelAt (x, y), gold, 40) ? 1 : 0;
        return count;
    };

    const struct
    {
        const char* language;
        int streak;
        bool shown, right;
    } cases[] = { { "fr", 4, false, false }, { "fr", 5, true, false }, { "ar", 12, true, true } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (i18n::setLanguage (c.language));
        start (scale (2));
        // Set by hand rather than by playing; no advance comes between this and the paint.
        view->streak = c.streak;
        paint (juce::String ("-") + c.language + juce::String (c.streak));
        // The two ranges are the halves of one 200-pixel strip at the view's left. Right-to-left
        // writing moves the gold into the strip's right half. The limit of 20 lets a few stray
        // pixels pass.
        EXPECT_EQ (goldPixels (14, 114) > 20, c.shown && !c.right) << c.language << " " << c.streak;
        EXPECT_EQ (goldPixels (114, 214) > 20, c.shown && c.right) << c.language << " " << c.streak;
    }
    i18n::setLanguage ("fr");
}

TEST_F (FallingNotesFeedbackTest, EffectsOffKeepLabelsAndTheWrongKeyButNoFlashSparkOrHeldGlow)
{
    const auto song = songOf ({ { 0.0, 0.1, 60 }, { 2.0, 1.0, 64 }, { 0.0, 0.1, 72 } });
    const struct
    {
        bool effects;
    } cases[] = { { true }, { false } };
    for (const auto& c : cases)
    {
        start (song);
        play ({ 60 });
        ASSERT_EQ (view->flashes.size(), 1u);
        // Switching effects off drops the flash already on show at once, while the label from the
        // same hit stays.
        view->setEffects (c.effects);
        EXPECT_EQ (view->effectsToggle.getToggleState(), c.effects);
        EXPECT_EQ (view->flashes.size(), c.effects ? 1u : 0u);
        EXPECT_EQ (view->labels.size(), 1u);

        // 60 stays held while the clock moves on (its bar has gone); 66 is played wrong.
        tick (0.5);
        lesson().keyDown (66, 0.8f);
        // One frame is enough for the held key 60 to throw sparks when effects are on.
        view->advance (1.0 / 60.0);
        EXPECT_EQ (view->sparks.empty(), !c.effects);
        paint (c.effects ? "-on" : "-off");

        const float hitLine = (float) view->getHeight();
        const float y = hitLine - 12.0f;
        const auto background = backgroundAt (69, y);
        // Without a glow the lane of 60 must look like the empty lane of 69 in the same row, hence
        // the comparison with !c.effects.
        EXPECT_EQ (near (at (freeX (60) - 4.0f, y - 20.0f), backgroundAt (69, y - 20.0f), 3), !c.effects)
            << "held glow, effects " << c.effects;
        // The red glow and the bright cross of the wrong key are expected in both cases.
        const auto wrongGlow = at (key (66).getCentreX() + 6.0f, y);
        EXPECT_GT (wrongGlow.getRed(), background.getRed() + 60) << "effects " << c.effects;
        EXPECT_GT (at (key (66).getCentreX(), hitLine - 18.0f).getBrightness(), 0.9f)
            << "cross, effects " << c.effects;
    }
}

TEST_F (FallingNotesFeedbackTest, SparksNeverPassTheirCap)
{
    Song song = songOf ({});
    for (int pitch = 60; pitch < 72; ++pitch)
        song.notes.push_back ({ 0.0, 1.0, pitch, 0, 0 });
    start (song);
    // Twelve keys at 90 sparks each would make 1080 in the two seconds below.
    play ({ 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71 });

    view->advance (2.0); // 90 a key: more than the cap
    EXPECT_EQ ((int) view->sparks.size(), FallingNotesView::maxSparks);
    // Thirty steps of 0.05 are 1.5 seconds, longer than a spark's 0.8 at most, so the cap is
    // tested while old sparks die and new ones replace them.
    for (int i = 0; i < 30; ++i)
    {
        view->advance (0.05);
        EXPECT_LE ((int) view->sparks.size(), FallingNotesView::maxSparks);
    }
    const auto& spark = view->sparks.back();
    // The y axis points down, so a negative speed means upward.
    EXPECT_LT (spark.vy, 0.0f); // thrown upward
    EXPECT_GE (spark.life, 0.35);
    EXPECT_LE (spark.life, 0.8);
}

TEST_F (FallingNotesFeedbackTest, TheHitColourFollowsThePaletteKind)
{
    keycolours::CustomColours byHand;
    // Gives the "custom" row the hands kind. It still expects a hit colour below, unlike the
    // built-in "hands" palette, so the kind alone does not decide.
    byHand.mode = keycolours::CustomColours::hand;
    keycolours::setCustomColours (byHand);

    const struct
    {
        const char* palette;
        bool coloured;
    } cases[] = { { "rainbow", true }, { "hands", false },  { "plain", false }, { "fingers", true },
                  { "wheel", true },   { "degrees", true }, { "custom", true } };
    for (const auto& c : cases)
    {
        const auto* palette = keycolours::findPalette (c.palette);
        ASSERT_NE (palette, nullptr) << c.palette;
        // The first note carries finger 2, which gives the "fingers" palette a numbered finger to
        // colour.
        start (songOf ({ { 0.0, 1.0, 60, 0, 2 }, { 2.0, 1.0, 62 } }),
               sceneAt (0.0, Lesson::waitMode, Lesson::practiseBothHands, palette));
        play ({ 60 });
        const auto colour = view->hitColour (60);
        EXPECT_EQ (colour.has_value(), c.coloured) << c.palette;
        if (colour)
        {
            EXPECT_EQ (*colour, paletteColour (lesson().song.notes[0])) << c.palette;
        }
        EXPECT_FALSE (view->hitColour (62).has_value()) << c.palette; // not held
        // Unlike hitColour, this gives the note's palette colour for "hands" and "plain" as well.
        EXPECT_EQ (view->heldNoteColour (60), paletteColour (lesson().song.notes[0])) << c.palette;
    }
    // The record is shared by the whole process and this fixture has no TearDown, so the defaults
    // are put back here.
    keycolours::setCustomColours ({});
}
} // namespace
