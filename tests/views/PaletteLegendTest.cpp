/*
 * Checks which rows, labels and colours a palette's legend gets, from a palette id through
 * findPalette to legendEntries. Built-in palettes give a fixed list, while the "custom" one
 * follows the mode last passed to setCustomColours. That setting lives outside the test objects,
 * so the fixture puts the defaults back after each test.
 */
#include "views/PaletteLegend.h"
#include "views/CustomColours.h"

#include "i18n/Utf8.h"

#include "TestColours.h"

#include <gtest/gtest.h>

using namespace mv::keycolours;
using testcolours::black;
using testcolours::mix;

namespace
{
// The id must name an existing palette, as the lookup result is dereferenced directly.
std::vector<LegendEntry> legendOf (const char* id) { return legendEntries (*findPalette (id)); }

juce::StringArray labels (const std::vector<LegendEntry>& entries)
{
    juce::StringArray result;
    for (const auto& entry : entries)
        result.add (entry.label);
    return result;
}

class PaletteLegend : public ::testing::Test
{
protected:
    // Runs even when an assertion ended the test early, so a custom mode cannot leak into the next
    // test.
    void TearDown() override { setCustomColours (CustomColours()); }
};
} // namespace

// The labels are the French texts and note names: the tests run with no catalogue loaded.
TEST_F (PaletteLegend, EntriesOfEachKind)
{
    const auto hands = legendOf ("hands");
    // ASSERT rather than EXPECT: a wrong size ends the test before the indexing below could read
    // past the end.
    ASSERT_EQ (hands.size(), 2u);
    EXPECT_EQ (labels (hands).joinIntoString ("|"), "Main droite|Main gauche");
    EXPECT_EQ (hands[0].colour, juce::Colour (0xff0072b2));
    EXPECT_EQ (hands[1].colour, juce::Colour (0xffe69f00));

    const auto plain = legendOf ("plain");
    ASSERT_EQ (plain.size(), 7u);
    // One shared colour still gives seven rows, one per natural note, instead of a single merged
    // row.
    for (const auto& entry : plain)
        EXPECT_EQ (entry.colour, juce::Colour (0xff2f6fe0)) << entry.label;
    EXPECT_EQ (labels (plain).joinIntoString (" "), mv::utf8 ("Do Ré Mi Fa Sol La Si"));

    const auto rainbow = legendOf ("rainbow");
    ASSERT_EQ (rainbow.size(), 7u);
    EXPECT_EQ (rainbow[6].colour, juce::Colour (0xff8e44ad));

    const auto wheel = legendOf ("wheel");
    // Twelve rows here, one per semitone, so index 1 is Do# and index 4 is Mi, whereas in a
    // seven-note list index 4 would be Sol.
    ASSERT_EQ (wheel.size(), 12u);
    EXPECT_EQ (wheel[1].label, "Do#");
    EXPECT_EQ (wheel[4].colour, juce::Colour (0xff3cdd3c));

    const auto fingers = legendOf ("fingers");
    EXPECT_EQ (labels (fingers).joinIntoString (""), "12345");
    EXPECT_EQ (fingers[4].colour, juce::Colour (0xffd55e00));

    const auto degrees = legendOf ("degrees");
    EXPECT_EQ (labels (degrees).joinIntoString (""), "1234567");
    EXPECT_EQ (degrees[0].colour, juce::Colour (0xffe0301e));
    EXPECT_EQ (degrees[6].colour, juce::Colour (0xffe0409a));
}

TEST_F (PaletteLegend, CustomRowFollowsTheLearnersMode)
{
    CustomColours colours;
    colours.mode = CustomColours::hand;
    // legendOf receives only an id, so the mode has to be handed over here before the legend is
    // built.
    setCustomColours (colours);
    const auto hands = legendOf ("custom");
    ASSERT_EQ (hands.size(), 3u);
    EXPECT_EQ (hands[2].label, mv::utf8 ("Pédale"));
    EXPECT_EQ (hands[2].colour, juce::Colour (0xff009e73));

    // Only the learner's row lists the pedal: a built-in hands row never has one.
    Palette builtIn = *findPalette ("custom");
    // This is a copy, so the registered palette keeps its flag. Nothing else differs from the
    // palette that gave three rows above, so the drop to two comes from the flag alone.
    builtIn.custom = false;
    EXPECT_EQ (legendEntries (builtIn).size(), 2u);

    colours.mode = CustomColours::finger;
    setCustomColours (colours);
    EXPECT_EQ (legendOf ("custom").size(), 5u);

    colours.mode = CustomColours::note;
    setCustomColours (colours);
    EXPECT_EQ (legendOf ("custom").size(), 12u);
}
