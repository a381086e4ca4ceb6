/*
 * Pins down the custom colour record: its four text fields, the strictness of the hex parser, its
 * link to the "custom" palette row, and how a record is taken from another palette. The text tests
 * write and read local records and compare whole records or single slots, with a default record as
 * the yardstick for refused items. The row test instead goes through setCustomColours and looks
 * the result up with colourForNote, so it depends on shared state that has to be put back
 * afterwards.
 */
#include "views/CustomColours.h"

#include "TestColours.h"

#include <gtest/gtest.h>

using namespace mv::keycolours;
using testcolours::black;
using testcolours::mix;

namespace
{
// The record is process-wide: every test leaves it at the defaults.
class CustomColoursTest : public ::testing::Test
{
protected:
    // Runs even when a test stops at a failed assertion, so a record set half-way through cannot
    // leak into the next test.
    void TearDown() override { setCustomColours (CustomColours()); }
};

// Fills the notes list alone; the other three fields stay empty and so read as their defaults.
CustomColoursText notesText (const juce::String& notes) { return { notes, {}, {}, {} }; }
} // namespace

TEST_F (CustomColoursTest, DefaultRecordWritesAsItsTexts)
{
    const auto text = writeCustomColours (CustomColours());
    EXPECT_EQ (text.notes,
               "#e0301e,#e85d21,#f08a24,#f7af2f,#ffd43b,#58b947,#439c8f,#2f7fd8,#2d5cbb,#2b3a9e,#5c3fa5,"
               "#8e44ad");
    EXPECT_EQ (text.fingers, "#0072b2,#e69f00,#009e73,#cc79a7,#d55e00,#6b7a90");
    EXPECT_EQ (text.hands, "#0072b2,#e69f00,#009e73");
    EXPECT_EQ (text.mode, "note");

    EXPECT_EQ (readCustomColours (text), CustomColours());
    // An empty text means the defaults, just as the written default text does.
    EXPECT_EQ (readCustomColours ({}), CustomColours());
    // Holds in whatever order the tests run, because TearDown puts the defaults back.
    EXPECT_EQ (currentCustomColours(), CustomColours());
}

TEST_F (CustomColoursTest, ChangedRecordSurvivesARoundTrip)
{
    CustomColours colours;
    // Black and 0a0b0c have leading zeros in their channels; a writer that dropped them would
    // produce fewer than six digits, which the parser refuses.
    colours.notes[0] = juce::Colour (0xff000000);
    colours.notes[11] = juce::Colour (0xff0a0b0c);
    colours.fingers[5] = juce::Colour (0xffabcdef);
    colours.rightHand = juce::Colour (0xff123456);
    colours.pedal = juce::Colour (0xffffffff);

    // The mode does not decide which colours are written: the notes, fingers and hands all come
    // back in each mode.
    for (auto mode : { CustomColours::note, CustomColours::finger, CustomColours::hand })
    {
        colours.mode = mode;
        const auto text = writeCustomColours (colours);
        EXPECT_EQ (readCustomColours (text), colours) << text.notes << " " << text.mode;
    }
    EXPECT_TRUE (writeCustomColours (colours).notes.startsWith ("#000000,"));
    EXPECT_TRUE (writeCustomColours (colours).notes.endsWith (",#0a0b0c"));
}

TEST_F (CustomColoursTest, AlphaIsDroppedOnWriting)
{
    CustomColours colours;
    // Half-transparent red has no place for its alpha in six digits, so 0x80ff0000 is written as
    // "#ff0000" and comes back opaque as 0xffff0000. The hands text lists right, left, pedal,
    // which puts it second.
    colours.leftHand = juce::Colour (0x80ff0000);
    const auto text = writeCustomColours (colours);
    EXPECT_EQ (text.hands, "#0072b2,#ff0000,#009e73");
    EXPECT_EQ (readCustomColours (text).leftHand.getARGB(), 0xffff0000u);
}

TEST_F (CustomColoursTest, ParsesOnlyHashAndSixHexDigits)
{
    struct Case
    {
        const char* text;
        // Zero, transparent black, means the text is refused. Accepted colours are opaque, so
        // "#000000" gives 0xff000000 and cannot be mistaken for a refusal.
        juce::uint32 argb;
    };
    // White space is trimmed at the ends but not inside. "# 00ff0" and "#-1ff00" have the right
    // length of seven characters, so a length check followed by a lenient number parser would let
    // them through.
    const Case cases[] = {
        { "#00ff00", 0xff00ff00 },
        { " #00FF00 ", 0xff00ff00 },
        { "\t#AbCdEf\n", 0xffabcdef },
        { "#000000", 0xff000000 },
        { "#FFF", 0 },
        { "ff0000", 0 },
        { "#00ff00ff", 0 },
        { "#00gg00", 0 },
        { "", 0 },
        { "#", 0 },
        { "# 00ff0", 0 },
        { "#00ff0 0", 0 },
        { "0x00ff00", 0 },
        { "#-1ff00", 0 },
        { "##00ff0", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseHexColour (c.text).getARGB(), c.argb) << "'" << c.text << "'";

    // A non-ASCII character is not a digit, even where its low byte would be one.
    EXPECT_TRUE (
        parseHexColour (juce::String ("#00ff0") + juce::String::charToString (0x0130)).isTransparent());
}

TEST_F (CustomColoursTest, ListsKeepTheDefaultOfEveryBadOrMissingItem)
{
    const CustomColours defaults;

    // An empty item still holds its place: the green after the two commas lands in slot 2 and does
    // not slide into slot 1.
    auto colours = readCustomColours (notesText ("#ff0000,,#00ff00"));
    EXPECT_EQ (colours.notes[0].getARGB(), 0xffff0000u);
    EXPECT_EQ (colours.notes[1], defaults.notes[1]);
    EXPECT_EQ (colours.notes[2].getARGB(), 0xff00ff00u);
    EXPECT_EQ (colours.notes[3], defaults.notes[3]);

    // Four malformed items are followed by a good one with spaces round it, so a bad item must not
    // end the reading either.
    colours = readCustomColours (notesText ("#FFF,ff0000,#00ff00ff,#00gg00, #00FF00 "));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (colours.notes[(size_t) i], defaults.notes[(size_t) i]) << i;
    EXPECT_EQ (colours.notes[4].getARGB(), 0xff00ff00u);

    // Items beyond the slot count are ignored.
    const juce::String twelve =
        "#010101,#010101,#010101,#010101,#010101,#010101,#010101,#010101,#010101,#010101,"
        "#010101,#020202";
    // Each list has one item too many (13, 7 and 4). The last real slot expects 020202, so an
    // overrun that wrote 030303 there would show.
    colours = readCustomColours ({ twelve + ",#030303",
                                   "#010101,#010101,#010101,#010101,#010101,#020202,#030303",
                                   "#010101,#010101,#020202,#030303",
                                   {} });
    EXPECT_EQ (colours.notes[11].getARGB(), 0xff020202u);
    EXPECT_EQ (colours.fingers[5].getARGB(), 0xff020202u);
    EXPECT_EQ (colours.pedal.getARGB(), 0xff020202u);
    EXPECT_EQ (colours.fingers[0].getARGB(), 0xff010101u);
    EXPECT_EQ (colours.leftHand.getARGB(), 0xff010101u);

    // Fewer items than slots: the rest keep their defaults.
    colours = readCustomColours ({ {}, {}, "#010101", {} });
    EXPECT_EQ (colours.rightHand.getARGB(), 0xff010101u);
    EXPECT_EQ (colours.leftHand, defaults.leftHand);
    EXPECT_EQ (colours.pedal, defaults.pedal);
}

TEST_F (CustomColoursTest, ModeTexts)
{
    struct Case
    {
        const char* text;
        CustomColours::Mode mode;
    };
    // The text is trimmed, then compared whole and by case: " hand " is accepted, while "Hand",
    // "hands" and the empty text fall back to note.
    for (const auto& c : { Case{ "note", CustomColours::note }, Case{ "finger", CustomColours::finger },
                           Case{ "hand", CustomColours::hand }, Case{ " hand ", CustomColours::hand },
                           Case{ "finger\n", CustomColours::finger }, Case{ "Hand", CustomColours::note },
                           Case{ "hands", CustomColours::note }, Case{ "", CustomColours::note } })
        EXPECT_EQ (readCustomColours ({ {}, {}, {}, c.text }).mode, c.mode) << "'" << c.text << "'";
}

TEST_F (CustomColoursTest, SettingTheRecordRewritesTheCustomRowInPlace)
{
    // Held by reference through the whole test, so the changes seen through it prove that the row
    // itself is rewritten and that references taken earlier stay valid.
    const Palette& custom = *findPalette ("custom");
    EXPECT_EQ (custom.kind, PaletteKind::twelve);
    // Pitch 61 is one semitone above a C, so it takes slot 1 of the twelve.
    EXPECT_EQ (colourForNote (custom, 61, 0).getARGB(), 0xffe85d21u);

    CustomColours colours;
    colours.notes[1] = juce::Colour (0xff112233);
    // Finger n uses slot n - 1, so finger 3 reads this one; slot 5 serves notes with finger 0.
    colours.fingers[2] = juce::Colour (0xff445566);
    colours.fingers[5] = juce::Colour (0xff778899);
    colours.leftHand = juce::Colour (0xffaabbcc);
    colours.pedal = juce::Colour (0xffddeeff);

    setCustomColours (colours);
    EXPECT_EQ (currentCustomColours(), colours);
    EXPECT_EQ (&custom, findPalette ("custom")); // the row never moves
    EXPECT_EQ (colourForNote (custom, 61, 0).getARGB(), 0xff112233u);

    colours.mode = CustomColours::finger;
    // Changing the local copy does nothing to the row until the record is set again.
    setCustomColours (colours);
    EXPECT_EQ (custom.kind, PaletteKind::fingers);
    EXPECT_EQ (colourForNote (custom, 61, 0, 3).getARGB(), 0xff445566u);
    EXPECT_EQ (colourForNote (custom, 60, 0, 0).getARGB(), 0xff778899u);

    colours.mode = CustomColours::hand;
    setCustomColours (colours);
    EXPECT_EQ (custom.kind, PaletteKind::hands);
    EXPECT_EQ (colourForNote (custom, 60, 1).getARGB(), 0xffaabbccu);
    EXPECT_EQ (colourForNote (custom, 60, 2).getARGB(), 0xffddeeffu);
    // By hand a black key is darkened 35 % towards black, while by note the same key 61 showed its
    // slot colour unchanged.
    EXPECT_EQ (colourForNote (custom, 61, 2), mix (0xffddeeff, black, 0.35f));

    // The rewrite touches only the custom row and its own fields.
    EXPECT_TRUE (custom.custom);
    EXPECT_FALSE (custom.showNoteNames);
    EXPECT_TRUE (custom.plain.isTransparent());
    // The built-in "hands" row keeps its own left hand colour although the record now holds
    // another.
    EXPECT_EQ (findPalette ("hands")->leftHand.getARGB(), 0xffe69f00u);
}

TEST_F (CustomColoursTest, RecordFromAPalette)
{
    // Marked with values that differ from the defaults, so the checks below can tell a field kept
    // from the base from one that was reset.
    CustomColours base;
    base.pedal = juce::Colour (0xff010203);
    base.notes[0] = juce::Colour (0xff040506);

    const auto hands = customFromPalette (base, *findPalette ("hands"));
    EXPECT_EQ (hands.mode, CustomColours::hand);
    EXPECT_EQ (hands.rightHand.getARGB(), 0xff0072b2u);
    EXPECT_EQ (hands.leftHand.getARGB(), 0xffe69f00u);
    EXPECT_EQ (hands.pedal, base.pedal); // "hands" has no pedal colour of its own
    EXPECT_EQ (hands.notes, base.notes);

    const auto fingers = customFromPalette (base, *findPalette ("fingers"));
    EXPECT_EQ (fingers.mode, CustomColours::finger);
    EXPECT_EQ (fingers.fingers[0].getARGB(), 0xff0072b2u);
    EXPECT_EQ (fingers.fingers[5].getARGB(), 0xff6b7a90u);
    EXPECT_EQ (fingers.notes, base.notes);

    const auto rainbow = customFromPalette (base, *findPalette ("rainbow"));
    EXPECT_EQ (rainbow.mode, CustomColours::note);
    EXPECT_EQ (rainbow.notes[0].getARGB(), 0xffd94fb0u);
    // The record stores finished colours, so the darkening of C sharp is worked into its slot: the
    // colour of slot 0 mixed 35 % with black.
    EXPECT_EQ (rainbow.notes[1], mix (0xffd94fb0, black, 0.35f));
    EXPECT_EQ (rainbow.pedal, base.pedal);

    // Degrees are taken in C major.
    const auto degrees = customFromPalette (base, *findPalette ("degrees"));
    // C is the first degree and slot 7, G, the fifth.
    EXPECT_EQ (degrees.notes[0].getARGB(), 0xffe0301eu);
    EXPECT_EQ (degrees.notes[7].getARGB(), 0xff2f7fd8u);
}
