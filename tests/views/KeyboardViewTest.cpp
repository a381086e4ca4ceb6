/*
 * Paints a KeyboardView into an image and reads pixels back to check which colour wins on each
 * key. A test calls show() to build a scene and its view, changes the lesson, the keyboard state
 * or the view's settings, then calls paint(); the sampling helpers read the image of that last
 * paint. Expected colours come from the palette functions or from blending theme colours. The
 * other tests ask the view directly about hand marks, key names, locked input and the mouse wheel.
 */
#include "ViewTestSupport.h"

#include "i18n/Translation.h"
#include "look/Theme.h"
#include "practice/improvisation/Frame.h"
#include "views/KeyColours.h"
#include "viewshot/ViewKinds.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace viewtest;

namespace
{
const juce::Colour white (KeyboardView::whiteKeyBase);
const juce::Colour blackBase (KeyboardView::blackKeyBase);

struct KeyboardViewTest : ::testing::Test
{
    static constexpr int width = 1248; // 24 pixels per white key, so white keys start on whole pixels
    static constexpr int height = 200;

    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<KeyboardView> view;
    juce::Image image;

    void show (const Song& song, ViewSceneSettings settings = {}, int viewWidth = width)
    {
        // The view is destroyed first because it was built on the old scene, which the next line
        // replaces. The old image is kept, so paint() must follow before any pixel is sampled.
        view.reset();
        scene = std::make_unique<ViewScene> (song, settings);
        view = buildKeyboardView (*scene, viewWidth, height);
    }

    const juce::Image& paint (const juce::String& suffix = {})
    {
        image = snapshotAndKeep (*view, suffix);
        return image;
    }

    juce::Rectangle<float> key (int note) const { return view->getRectangleForKey (note); }

    /** A point of a white key's upper part that no black key covers, away from outlines. */
    juce::Point<float> whiteFlatPoint (int note) const
    {
        const auto r = key (note);
        float left = r.getX() + 4.0f, right = r.getRight() - 4.0f;
        // A black key narrows the usable part on its own side only. For C, the C sharp moves the
        // right limit in and the left one stays 4 pixels from the edge; for D both sides move in.
        // The midpoint then lies on plain white-key surface.
        if (keycolours::isBlackKey (note - 1))
            left = std::max (left, key (note - 1).getRight() + 1.0f);
        if (keycolours::isBlackKey (note + 1))
            right = std::min (right, key (note + 1).getX() - 1.0f);
        return { (left + right) / 2.0f, r.getY() + 20.0f };
    }

    juce::Colour whiteFlat (int note) const
    {
        const auto p = whiteFlatPoint (note);
        return pixel (image, p.x, p.y);
    }

    juce::Colour blackFlat (int note) const
    {
        const auto r = key (note);
        // One fifth of the way down and just right of the centre, on the flat part of the key.
        return pixel (image, r.getCentreX() + 1.0f, r.getY() + 0.2f * r.getHeight());
    }

    /** Pixels of the area, inset by `inset`, that differ from the colour. */
    int pixelsOtherThan (juce::Rectangle<float> area, juce::Colour colour, float inset = 4.0f) const
    {
        // Clipped to the image so that the loop reads existing pixels only. An area left empty by
        // the inset or the clipping counts 0, the same as a perfectly uniform one.
        const auto r = area.reduced (inset).getSmallestIntegerContainer().getIntersection (image.getBounds());
        int count = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                count += near (image.getPixelAt (x, y), colour) ? 0 : 1;
        return count;
    }

    /** The part of a white key below the black keys. */
    juce::Rectangle<float> lowerPart (int note) const
    {
        return key (note).withTrimmedTop (view->getBlackNoteLength());
    }

    juce::Colour paletteColour (const char* paletteId, int note, int hand, int finger,
                                int keyFifths = 0) const
    {
        // An unknown id would quietly give the first palette here, so tests that take ids from a
        // table check them with findPalette beforehand. The key is taken as major.
        return keycolours::colourFor (keycolours::paletteOrDefault (paletteId), note, hand, finger,
                                      keycolours::keyContextFor (keyFifths, false));
    }
};

TEST_F (KeyboardViewTest, ExpectedKeysTakeThePaletteColourOfTheirNoteWithAnOutline)
{
    struct Case
    {
        const char* palette;
        int keyFifths;
        N note;
    };
    // Each row has a different source for its colour. One flat makes F the tonic, since -7 modulo
    // 12 is 5, so note 65 must get the first-degree colour.
    const Case cases[] = {
        { "rainbow", 0, { 0, 1, 60, 0, 1 } },  // C4: the palette's C
        { "hands", 0, { 0, 1, 48, 1, 5 } },    // by the note's hand
        { "fingers", 0, { 0, 1, 65, 0, 3 } },  // by its finger
        { "degrees", -1, { 0, 1, 65, 0, 0 } }, // F is the tonic of F major
        { "rainbow", 0, { 0, 1, 61, 0, 2 } },  // a black key
    };

    for (const auto& c : cases)
    {
        ViewSceneSettings settings;
        settings.palette = keycolours::findPalette (c.palette);
        ASSERT_NE (settings.palette, nullptr);
        show (songOf ({ c.note }, c.keyFifths), settings);
        paint (juce::String ("_") + c.palette + "_" + juce::String (c.note.pitch));

        const auto colour = paletteColour (c.palette, c.note.pitch, c.note.hand, c.note.finger, c.keyFifths);
        const int note = c.note.pitch;
        SCOPED_TRACE (juce::String (c.palette) + " " + juce::String (note));
        if (keycolours::isBlackKey (note))
        {
            EXPECT_COLOUR_NEAR (blackFlat (note), colour);
            // The checks below concern the flat part and the left edge of white keys, so a black
            // key is finished here.
            continue;
        }
        EXPECT_COLOUR_NEAR (whiteFlat (note), colour);
        // The left edge of C and F keys lies beside no black key: the outline shows there.
        EXPECT_COLOUR_NEAR (pixel (image, key (note).getX() + 1.0f, 20.0f), keycolours::edgeColour (colour));
        // Two semitones up from 48, 60 or 65 is again a white key, D or G, and it is in no song of
        // these cases.
        EXPECT_COLOUR_NEAR (whiteFlat (note + 2), white) << "a key expected nowhere stays white";
    }
}

TEST_F (KeyboardViewTest, HeldKeysAreGreenOrTheHitColourUnderTheFallingNotes)
{
    const juce::Colour hitColour (0xff8040c0);
    struct Case
    {
        bool underFallingNotes;
        int provider; // 0 none, 1 gives the hit colour, 2 gives nothing
        juce::Colour expected;
    };
    // The hit colour needs both the view under the falling notes and a provider that returns a
    // colour. A provider that returns nothing falls back to green, as if there were none.
    const Case cases[] = {
        { false, 0, theme::success }, { false, 1, theme::success }, { true, 0, theme::success },
        { true, 1, hitColour },       { true, 2, theme::success },
    };

    for (const auto& c : cases)
    {
        // D4 is expected with a finger and also held: green, and no expected-note captions.
        show (songOf ({ { 0, 1, 62, 0, 2 }, { 0, 1, 66, 0, 0 } }));
        scene->lesson.heldKeys[62] = true;
        scene->lesson.heldKeys[64] = true;
        scene->lesson.heldKeys[66] = true;
        view->underFallingNotes = c.underFallingNotes;
        // The return type is written out because the two return statements have different types, a
        // colour and nullopt, from which none could be deduced.
        if (c.provider != 0)
            view->hitColourProvider = [&, c] (int) -> std::optional<juce::Colour>
            {
                if (c.provider == 1)
                    return hitColour;
                return std::nullopt;
            };
        paint (juce::String ("_") + juce::String ((int) c.underFallingNotes) + juce::String (c.provider));

        SCOPED_TRACE (juce::String ((int) c.underFallingNotes) + " " + juce::String (c.provider));
        EXPECT_COLOUR_NEAR (whiteFlat (64), c.expected);
        EXPECT_COLOUR_NEAR (whiteFlat (62), c.expected);
        EXPECT_COLOUR_NEAR (blackFlat (66), c.expected);
        // The song gives this note finger 2, so a caption drawn in spite of the held key would
        // leave pixels of another colour.
        EXPECT_EQ (pixelsOtherThan (lowerPart (62), c.expected), 0) << "no name or finger on a held key";
    }
}

TEST_F (KeyboardViewTest, KeysPressedWithNoOtherColourTurnGreen)
{
    show (songOf ({ { 0, 1, 60 } }));
    // These presses go through the keyboard state and not the lesson's held keys. The white key
    // then gets 60 % green over its own colour, while the black key turns fully green.
    scene->keyboardState.noteOn (1, 62, 1.0f);
    scene->keyboardState.noteOn (1, 63, 1.0f);
    paint();

    EXPECT_COLOUR_NEAR (whiteFlat (62), over (white, theme::success.withAlpha (0.6f)));
    EXPECT_COLOUR_NEAR (blackFlat (63), theme::success);
    EXPECT_COLOUR_NEAR (whiteFlat (64), white);
    EXPECT_COLOUR_NEAR (blackFlat (66), blackBase);
}

TEST_F (KeyboardViewTest, AWrongKeyFlashesRedForHalfASecondEvenWhenExpected)
{
    const auto expected = paletteColour ("rainbow", 60, 0, 0);
    const struct
    {
        double seconds;
        // The end of the half second is exclusive: at 0.45 the key is still red, and at exactly
        // 0.5 it is back to its expected colour.
        juce::Colour colour;
    } cases[] = { { 0.0, theme::danger }, { 0.45, theme::danger }, { 0.5, expected }, { 3.0, expected } };

    for (const auto& c : cases)
    {
        show (songOf ({ { 0, 1, 60 } }));
        scene->lesson.lastWrongPitch = 60;
        scene->lesson.secondsSinceWrong = c.seconds;
        paint (juce::String ("_") + juce::String (c.seconds));
        EXPECT_COLOUR_NEAR (whiteFlat (60), c.colour) << c.seconds << " s";
    }
}

TEST_F (KeyboardViewTest, TheWrongKeyCarriesACrossOnlyWithPalettesWhereRedIsANoteColour)
{
    int withCross = 0;
    for (const auto& palette : keycolours::palettes())
    {
        ViewSceneSettings settings;
        settings.palette = &palette;
        settings.wrongKey = 62;
        show (songOf ({ { 0, 1, 60 } }), settings);
        paint (juce::String ("_") + palette.id);

        const auto r = key (62);
        const float blackLength = view->getBlackNoteLength();
        // The lower part of the key, from the end of the black keys to 14 pixels above the bottom.
        // The two strokes of a cross meet in its centre, so that one pixel tells a cross from
        // plain red.
        const juce::Rectangle<float> crossArea (r.getX(), blackLength, r.getWidth(),
                                                std::max (r.getHeight() - blackLength - 14.0f, 0.0f));
        const bool cross = keycolours::needsWrongNoteCross (palette);
        withCross += cross ? 1 : 0;
        const auto centre = crossArea.getCentre();
        EXPECT_COLOUR_NEAR (pixel (image, centre.x, centre.y), cross ? juce::Colours::white : theme::danger)
            << palette.id;
        // Sampled higher up, beside the black keys, where the key is red with or without a cross.
        EXPECT_COLOUR_NEAR (whiteFlat (62), theme::danger) << palette.id;
    }
    // Both outcomes must occur among the palettes, otherwise one side of the check above would
    // never have been tried.
    EXPECT_GT (withCross, 0);
    EXPECT_LT (withCross, (int) keycolours::palettes().size());
}

TEST_F (KeyboardViewTest, SoundedKeysAndImprovisationShadingAreLeftOutUnderTheFallingNotes)
{
    auto frame = std::make_shared<ImproFrame>();
    frame->hand = ImproFrame::freeRightHand;
    frame->lowest = 60;
    frame->highest = 72;
    // Allowed notes are pitch classes, so 0, 4, 6 and 7 mean C, E, F sharp and G in any octave
    // from lowest to highest, and C is also accented. The cases below read one key of each sort: C
    // gets 30 % accent, E 16 % green, F sharp 30 % green over black, and D nothing.
    frame->notes = { 0, 4, 6, 7 };
    frame->accents = { 0 };
    auto song = songOf ({ { 0, 4, 40, 1 } });
    song.improFrame = frame;

    for (bool under : { false, true })
    {
        show (song);
        // A note sounded by the program itself is grey when the view stands alone. Number 200 is
        // above the MIDI range and must have no effect.
        view->setAppNote (50, true);
        view->setAppNote (200, true); // ignored
        view->underFallingNotes = under;
        paint (under ? "_under" : "");

        SCOPED_TRACE (under ? "under the falling notes" : "alone");
        EXPECT_COLOUR_NEAR (whiteFlat (50), under ? white : theme::mutedOnDark);
        EXPECT_COLOUR_NEAR (whiteFlat (60), under ? white : testcolours::mix (white, theme::accent, 0.3f));
        EXPECT_COLOUR_NEAR (whiteFlat (64), under ? white : testcolours::mix (white, theme::success, 0.16f));
        EXPECT_COLOUR_NEAR (blackFlat (66),
                            under ? blackBase : testcolours::mix (blackBase, theme::success, 0.3f));
        EXPECT_COLOUR_NEAR (whiteFlat (62), white) << "not allowed";
        EXPECT_COLOUR_NEAR (whiteFlat (53), white) << "left of the free zone";
    }
}

TEST_F (KeyboardViewTest, PressedFreeKeysAreJudgedAgainstTheFrame)
{
    auto frame = std::make_shared<ImproFrame>();
    frame->hand = ImproFrame::freeRightHand;
    frame->notes = { 0, 4, 7 };
    // With a grid of 1.0, position 1.0 falls on a grid point and 1.5 half-way between two, which
    // is why the same allowed key is fully green in one case and only 45 % green in the other.
    frame->grid = 1.0;
    auto song = songOf ({});
    song.improFrame = frame;

    const struct
    {
        double position;
        int key;
        juce::Colour colour;
    } cases[] = {
        { 1.0, 64, theme::success },                                  // allowed, on the grid
        { 1.5, 64, testcolours::mix (white, theme::success, 0.45f) }, // allowed, off the grid
        { 1.0, 62, theme::warning },                                  // not allowed
        { 1.0, 50, over (white, theme::success.withAlpha (0.6f)) },   // not a free key: a plain press
    };
    for (const auto& c : cases)
    {
        show (song);
        scene->lesson.position = c.position;
        scene->keyboardState.noteOn (1, c.key, 1.0f);
        paint (juce::String ("_") + juce::String (c.key) + "_" + juce::String (c.position));
        EXPECT_COLOUR_NEAR (whiteFlat (c.key), c.colour) << c.key << " at " << c.position;
    }
}

TEST_F (KeyboardViewTest, NamesHandMarksAndFingersAreLeftOutUnderTheFallingNotes)
{
    // Keys wide enough for every caption; two hands have notes.
    const auto song = songOf ({ { 0, 1, 60, 0, 1 }, { 0, 1, 48, 1, 5 } });
    const auto colour = paletteColour ("rainbow", 60, 0, 1);

    for (bool under : { false, true })
    {
        // 2860 pixels over 52 white keys makes 55 pixels a key, against 24 in the other tests.
        show (song, {}, 2860);
        view->underFallingNotes = under;
        paint (under ? "_under" : "");

        SCOPED_TRACE (under ? "under the falling notes" : "alone");
        EXPECT_TRUE (view->severalHands);
        EXPECT_COLOUR_NEAR (whiteFlat (60), colour);
        EXPECT_COLOUR_NEAR (pixel (image, key (60).getX() + 1.0f, 20.0f), keycolours::edgeColour (colour));
        // The fill and the outline are the same in both modes. What differs is the lower part:
        // uniform under the falling notes, with well over a few stray pixels of text when alone.
        if (under)
            EXPECT_EQ (pixelsOtherThan (lowerPart (60), colour), 0);
        else
            EXPECT_GT (pixelsOtherThan (lowerPart (60), colour), 200);
    }
}

TEST_F (KeyboardViewTest, HandMarksOnlyWhenTwoPractisedHandsHaveNotes)
{
    using Hands = KeyboardView::SongHands;
    // Marks are wanted when at least two of the practised parts have notes. Right hand and pedals
    // count as two when the pedals are practised as well, but as one when just the hands are;
    // pedals alone are a single part even if all three have notes.
    const struct
    {
        Hands hands;
        int practised;
        bool wanted;
    } cases[] = {
        { { true, true, false }, Lesson::practiseBothHands, true },
        { { true, false, false }, Lesson::practiseBothHands, false },
        { { true, true, false }, Lesson::practiseRightHand, false },
        { { true, true, true }, Lesson::practisePedalsOnly, false },
        { { true, false, true }, Lesson::practiseBothHands, false }, // the pedals count only with them
        { { true, false, true }, Lesson::practiseHandsAndPedals, true },
        { { false, false, true }, Lesson::practiseHandsAndPedals, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeyboardView::handMarksWanted (c.hands, c.practised), c.wanted)
            << c.hands.right << c.hands.left << c.hands.pedal << " practising " << c.practised;
}

TEST_F (KeyboardViewTest, WhichHandsHaveNotesFollowsTheLessonSong)
{
    show (songOf ({ { 0, 1, 60, 0 }, { 0, 1, 48, 1 } }));
    paint();
    // The flag is read after a paint, as a new song set on the lesson is expected to show in it by
    // the next paint.
    EXPECT_TRUE (view->severalHands);

    // A song of the same size, given to the same lesson: the notes' buffer is reused.
    scene->lesson.setSong (songOf ({ { 0, 1, 60, 0 }, { 1, 1, 62, 0 } }));
    paint ("_second");
    // Stays true if the view recognises a song by the address or the number of its notes, since
    // both can be equal for two different songs.
    EXPECT_FALSE (view->severalHands);
}

TEST_F (KeyboardViewTest, OnlyCKeysCarryTheirNameAndOctave)
{
    show (songOf ({}));
    // The octave is the note divided by 12, minus 1: 60 gives 4, 24 gives 1 and 108 gives 8. Names
    // change with the language; other keys, white or black, give empty text.
    const struct
    {
        const char* language;
        int note;
        const char* text;
    } cases[] = { { "fr", 60, "Do4" }, { "en", 60, "C4" }, { "fr", 24, "Do1" },
                  { "en", 108, "C8" }, { "fr", 62, "" },   { "en", 61, "" } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (i18n::setLanguage (c.language));
        EXPECT_EQ (view->getWhiteNoteText (c.note), juce::String (c.text)) << c.language << " " << c.note;
    }
    // The language is shared by the whole process and not held by the view, so it is set back to
    // French for the tests that follow.
    ASSERT_TRUE (i18n::setLanguage ("fr"));
}

//==============================================================================
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    // The same position and time serve for the press and for the event, which makes it a single
    // click without a drag.
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             {},
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             1,
             false };
}

TEST_F (KeyboardViewTest, ALockedKeyboardRefusesPressesAndDrags)
{
    // The framework plays a pressed or dragged-to key only when these answer true. (Its own
    // mouse handling finds keys only in a component on the screen, which the tests do not open.)
    show (songOf ({}));
    const auto event = mouseAt (*view, whiteFlatPoint (60));

    view->inputLocked = true;
    EXPECT_FALSE (view->mouseDownOnKey (60, event));
    EXPECT_FALSE (view->mouseDraggedToKey (62, event));
    view->mouseDown (event);
    // The mask has all sixteen channel bits set, so a note started on any channel would be found.
    EXPECT_FALSE (scene->keyboardState.isNoteOnForChannels (0xffff, 60));

    view->inputLocked = false;
    EXPECT_TRUE (view->mouseDownOnKey (60, event));
    EXPECT_TRUE (view->mouseDraggedToKey (62, event));
}

TEST_F (KeyboardViewTest, TheWheelGoesOnlyToTheWheelHandler)
{
    show (songOf ({}), {}, 600); // narrower than the keys, so the framework could scroll
    // Remembered before any wheel event. Both events below must leave it as it is, with and
    // without a handler, because scrolling is left to whoever supplies the handler.
    const float lowest = view->getLowestVisibleKey();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;

    view->mouseWheelMove (mouseAt (*view, { 100.0f, 50.0f }), wheel);
    EXPECT_EQ (view->getLowestVisibleKey(), lowest) << "without a handler the wheel does nothing";

    int calls = 0;
    float delta = 0.0f;
    view->wheelHandler = [&] (const juce::MouseEvent&, const juce::MouseWheelDetails& w)
    {
        ++calls;
        delta = w.deltaY;
    };
    view->mouseWheelMove (mouseAt (*view, { 100.0f, 50.0f }), wheel);
    EXPECT_EQ (calls, 1);
    // The handler receives the wheel details unchanged, so it can apply its own scale to the
    // movement.
    EXPECT_EQ (delta, 0.5f);
    EXPECT_EQ (view->getLowestVisibleKey(), lowest);
}
} // namespace
