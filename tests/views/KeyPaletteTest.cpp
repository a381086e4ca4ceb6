/*
 * Checks the colour tables and lookups of mv::keycolours against fixed expected values, without
 * drawing anything. Palette ids and colour words go in; the rows, groups, descriptions and ARGB
 * values that come out are compared exactly. The order of the palette table counts, since its
 * first row is the default and some tests address rows by position. The last tests follow colour
 * words into colours, then a list of such words into the twelve notes of a table row.
 */
#include "views/KeyPalette.h"
#include "views/ColourWords.h"
#include "views/CustomColours.h"
#include "views/PaletteGroups.h"

#include "i18n/Utf8.h"

#include "TestColours.h"

#include <gtest/gtest.h>

#include <set>

using namespace mv::keycolours;

namespace
{
using testcolours::black;
using testcolours::mix;

constexpr juce::uint32 rouge = 0xffe0301eu, violet = 0xff8e44adu, rose = 0xffe0409au;

// An unknown id is recorded as a failure and replaced by the default palette, so the reference is
// valid and the test goes on. The fatal ASSERT macros return without a value and would not compile
// in a function that returns one.
const Palette& row (const char* id)
{
    const auto* palette = findPalette (id);
    EXPECT_NE (palette, nullptr) << id;
    return palette != nullptr ? *palette : defaultPalette();
}
} // namespace

TEST (KeyPalette, TableHoldsTheRowsInOrder)
{
    // Position is part of what is tested: a palette that is added or moved must change here too,
    // and the lookup test counts on "fifths" at index 9.
    const std::vector<std::string> ids = { "rainbow",     "tubes",     "shapes",      "hands",     "plain",
                                           "colourblind", "fingers",   "rainbow-red", "wheel",     "fifths",
                                           "scriabin",    "castel",    "newton",      "field",     "jameson",
                                           "seemann",     "rimington", "bishop",      "helmholtz", "degrees",
                                           "custom" };
    const auto& table = palettes();
    // Fatal, because the loop indexes the table by positions in ids and would read past the end of
    // a shorter one.
    ASSERT_EQ (table.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE (ids[i]);
        EXPECT_EQ (std::string (table[i].id), ids[i]);
        EXPECT_TRUE (table[i].name().isNotEmpty());
        EXPECT_EQ (table[i].showNoteNames, ids[i] == "colourblind");
        EXPECT_EQ (table[i].custom, ids[i] == "custom");
    }
    EXPECT_EQ (&defaultPalette(), &table.front());
}

TEST (KeyPalette, ColourOfEveryKindOfNote)
{
    const KeyContext cMajor;
    const auto gMajor = keyContextFor (1, false);
    // Minor has its own scale steps: C lies three semitones above A and counts as the third
    // degree, while G sharp, at eleven, is outside the scale and is mixed from the seventh degree
    // and the tonic.
    const auto aMinor = keyContextFor (0, true);

    struct Case
    {
        const char* palette;
        int note, hand, finger;
        KeyContext key;
        juce::Colour expected;
    };
    // Some notes appear twice, as a literal and through mix, which pins both the number and the
    // blending rule. Note 61 in "rainbow" keeps 65 % of C's d94fb0: 217, 79, 176 become 141, 51,
    // 114, or 8d3372. In "fifths", G is pitch class 7, and 7 x 7 = 49 leaves 1 modulo 12, so it
    // gets the colour "wheel" gives to pitch class 1. In "degrees", F in G major is ten semitones
    // above the tonic, between the sixth and seventh degrees, hence half violet and half rose.
    const Case cases[] = {
        // naturals: the white key at or below, black keys darkened; pitches wrap both ways
        { "rainbow", 60, 0, 0, cMajor, juce::Colour (0xffd94fb0) },
        { "rainbow", 61, 0, 0, cMajor, juce::Colour (0xff8d3372) },
        { "rainbow", 61, 0, 0, cMajor, mix (0xffd94fb0, black, 0.35f) },
        { "rainbow", -1, 0, 0, cMajor, juce::Colour (0xff8e44ad) },
        { "rainbow", 132, 0, 0, cMajor, juce::Colour (0xffd94fb0) },
        { "rainbow", 70, 1, 3, cMajor, mix (0xff2b3a9e, black, 0.35f) },
        // twelve: straight from the pitch class, black keys never darkened
        { "rainbow-red", 61, 0, 0, cMajor, juce::Colour (0xffe85d21) },
        { "rainbow-red", 61, 0, 0, cMajor, mix (rouge, 0xfff08a24, 0.5f) },
        { "rainbow-red", -1, 0, 0, cMajor, juce::Colour (violet) },
        { "wheel", 60, 0, 0, cMajor, juce::Colour (0xffdd3c3c) },
        { "wheel", 64, 0, 0, cMajor, juce::Colour (0xff3cdd3c) },
        { "wheel", 61, 0, 0, cMajor, juce::Colour (0xffdd8c3c) },
        { "fifths", 67, 0, 0, cMajor, juce::Colour (0xffdd8c3c) },
        { "fifths", 60, 0, 0, cMajor, juce::Colour (0xffdd3c3c) },
        // hands: pedal falls back to the left hand, any other hand is the left hand
        { "hands", 60, 0, 0, cMajor, juce::Colour (0xff0072b2) },
        { "hands", 60, 1, 0, cMajor, juce::Colour (0xffe69f00) },
        { "hands", 60, 2, 0, cMajor, juce::Colour (0xffe69f00) },
        { "hands", 60, 7, 0, cMajor, juce::Colour (0xffe69f00) },
        { "hands", 61, 0, 0, cMajor, mix (0xff0072b2, black, 0.35f) },
        { "hands", 66, 2, 0, cMajor, mix (0xffe69f00, black, 0.35f) },
        // plain: one colour, black keys darkened
        { "plain", 64, 0, 0, cMajor, juce::Colour (0xff2f6fe0) },
        { "plain", 68, 1, 0, cMajor, mix (0xff2f6fe0, black, 0.35f) },
        // fingers: 1 to 5, else no finger; black keys keep the finger's colour
        { "fingers", 60, 0, 1, cMajor, juce::Colour (0xff0072b2) },
        { "fingers", 61, 1, 5, cMajor, juce::Colour (0xffd55e00) },
        { "fingers", 60, 0, 0, cMajor, juce::Colour (0xff6b7a90) },
        { "fingers", 61, 0, 6, cMajor, juce::Colour (0xff6b7a90) },
        { "fingers", 60, 0, -1, cMajor, juce::Colour (0xff6b7a90) },
        // degrees: by the degree in the key of the piece, outside notes half-way
        { "degrees", 60, 0, 0, cMajor, juce::Colour (rouge) },
        { "degrees", 61, 0, 0, cMajor, mix (rouge, 0xfff08a24, 0.5f) },
        { "degrees", 67, 0, 0, gMajor, juce::Colour (rouge) },
        { "degrees", 65, 0, 0, gMajor, juce::Colour (0xffb742a3) },
        { "degrees", 65, 0, 0, gMajor, mix (violet, rose, 0.5f) },
        { "degrees", 66, 0, 0, gMajor, juce::Colour (rose) },
        { "degrees", 69, 0, 0, aMinor, juce::Colour (rouge) },
        { "degrees", 68, 0, 0, aMinor, mix (rose, rouge, 0.5f) },
        { "degrees", 72, 0, 0, aMinor, juce::Colour (0xffffd43b) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.palette) + " note " + juce::String (c.note) + " hand "
                      + juce::String (c.hand) + " finger " + juce::String (c.finger) + " tonic "
                      + juce::String (c.key.tonic));
        EXPECT_EQ (colourFor (row (c.palette), c.note, c.hand, c.finger, c.key).getARGB(),
                   c.expected.getARGB());
    }
}

// The expected tonics go up seven semitones per fifth, plus nine for the relative minor, modulo
// 12. Three sharps in minor give 3 x 7 + 9 = 30, so 6; seven flats in major give -49, which wraps
// to 11.
TEST (KeyPalette, KeyContextOfASignature)
{
    struct Case
    {
        int fifths;
        bool minor;
        int tonic;
    };
    for (const auto& c :
         { Case{ 0, false, 0 }, Case{ 1, false, 7 }, Case{ -1, false, 5 }, Case{ 0, true, 9 },
           Case{ 3, true, 6 }, Case{ 7, false, 1 }, Case{ -7, false, 11 }, Case{ -6, true, 3 } })
    {
        const auto key = keyContextFor (c.fifths, c.minor);
        EXPECT_EQ (key.tonic, c.tonic) << c.fifths << (c.minor ? " minor" : " major");
        EXPECT_EQ (key.minor, c.minor);
    }
}

TEST (KeyPalette, KeysAndWrongNoteCross)
{
    const std::set<int> black = { 1, 3, 6, 8, 10 };
    const int naturals[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    for (int note = -13; note < 140; ++note)
    {
        // C++ gives a negative remainder for a negative note, so 12 is added before the second
        // modulo: -13 leaves -1, then 11, a B.
        const int pc = ((note % 12) + 12) % 12;
        EXPECT_EQ (isBlackKey (note), black.count (pc) == 1) << note;
        EXPECT_EQ (naturalIndex (note), naturals[pc]) << note;
    }

    for (const auto& palette : palettes())
    {
        // In these palettes red can be a note's own colour, so red alone would not tell the player
        // that a key was wrong.
        const bool redIsANote = palette.kind == PaletteKind::twelve || palette.kind == PaletteKind::degrees
                                || std::string (palette.id) == "custom";
        EXPECT_EQ (needsWrongNoteCross (palette), redIsANote) << palette.id;
    }
}

// Ids match letter for letter. A miss is null from findPalette but the first row from
// paletteOrDefault, so a caller that must tell an unknown id from "rainbow" needs the former.
TEST (KeyPalette, LookupsAreExactAndFallBackToTheFirstRow)
{
    EXPECT_EQ (findPalette ("Rainbow"), nullptr);
    EXPECT_EQ (findPalette ("rainbow "), nullptr);
    EXPECT_EQ (findPalette (""), nullptr);
    EXPECT_EQ (findPalette ("fifths"), &palettes()[9]);
    EXPECT_EQ (&paletteOrDefault (""), &palettes().front());
    EXPECT_EQ (&paletteOrDefault ("sepia"), &palettes().front());
    EXPECT_EQ (&paletteOrDefault ("custom"), &palettes().back());
}

TEST (KeyPalette, EveryPaletteIsInExactlyOneGroupAndHasADescription)
{
    const std::vector<std::string> groupIds = { "single", "current", "circles", "historic", "custom" };
    const auto& groups = paletteGroups();
    ASSERT_EQ (groups.size(), groupIds.size());

    // A multiset keeps repeats, so a palette listed in two groups, or twice in one, shows up below
    // as a count of 2.
    std::multiset<std::string> members;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        EXPECT_EQ (std::string (groups[g].id), groupIds[g]);
        EXPECT_TRUE (groups[g].name().isNotEmpty());
        for (const char* id : groups[g].members)
        {
            EXPECT_NE (findPalette (id), nullptr) << id;
            members.insert (id);
        }
    }
    for (const auto& palette : palettes())
    {
        EXPECT_EQ (members.count (palette.id), 1u) << palette.id;
        EXPECT_TRUE (paletteDescription (palette.id).isNotEmpty()) << palette.id;
    }
    // Once each palette has been counted exactly once, equal totals leave no room for a member
    // without a table row.
    EXPECT_EQ (members.size(), palettes().size());

    EXPECT_TRUE (paletteDescription ("sepia").isEmpty());
    EXPECT_TRUE (paletteDescription ("Rainbow").isEmpty());
    EXPECT_TRUE (paletteDescription ("custom").contains (mv::utf8 ("« Modifier mes couleurs… »")));
}

// A word must match exactly, accents, case and spaces included. An unknown word gives a
// transparent colour, and the loop below relies on that sign to find a palette word that has no
// colour.
TEST (ColourWords, WordsAreExactAndEveryPaletteWordIsKnown)
{
    EXPECT_EQ (namedColour ("rouge").getARGB(), rouge);
    EXPECT_EQ (namedColour (mv::utf8 ("écarlate")).getARGB(), 0xfff0341cu);
    EXPECT_EQ (namedColour (mv::utf8 ("bleu verdâtre")).getARGB(), 0xff2a9fc0u);
    EXPECT_TRUE (namedColour ("Rouge").isTransparent());
    EXPECT_TRUE (namedColour ("ecarlate").isTransparent());
    EXPECT_TRUE (namedColour ("rouge ").isTransparent());
    EXPECT_TRUE (namedColour ("").isTransparent());

    ASSERT_EQ (colourWordPalettes().size(), 10u);
    EXPECT_EQ (std::string (colourWordPalettes().front().id), "rainbow-red");
    for (const auto& palette : colourWordPalettes())
    {
        EXPECT_TRUE (palette.words.size() == 7 || palette.words.size() == 12) << palette.id;
        for (const auto& word : palette.words)
            EXPECT_FALSE (namedColour (word).isTransparent()) << palette.id << " " << word;
        // The table row of the same id is made from these words.
        EXPECT_EQ (row (palette.id).notes, coloursFromWords (palette.words)) << palette.id;
    }

    EXPECT_EQ (colourWordsOf ("newton").size(), 7u);
    EXPECT_EQ (colourWordsOf ("seemann")[1], mv::utf8 ("écarlate"));
    // "rainbow" is a real palette but has no word list, so it gets the same empty answer as an
    // unknown id.
    EXPECT_TRUE (colourWordsOf ("rainbow").empty());
    EXPECT_TRUE (colourWordsOf ("Newton").empty());
}

TEST (ColourWords, SevenColoursMakeTwelve)
{
    // "newton" starts on violet: C is violet, C sharp half-way to the red of D.
    const auto newton = coloursFromWords (colourWordsOf ("newton"));
    // Seven words go to pitch classes 0, 2, 4, 5, 7, 9 and 11, and a black key is half-way between
    // its two neighbours. So index 5 is the fourth word unmixed, and index 11 is the seventh.
    EXPECT_EQ (newton[0].getARGB(), violet);
    EXPECT_EQ (newton[1], mix (violet, rouge, 0.5f));
    EXPECT_EQ (newton[5].getARGB(), 0xffffd43bu); // F: the fourth word, no mix between E and F
    EXPECT_EQ (newton[11].getARGB(), 0xff2b3a9eu);

    // Fewer than seven words leave the missing white keys at 0.
    const auto two = coloursFromWords ({ "rouge", "vert" });
    EXPECT_EQ (two[2].getARGB(), 0xff58b947u);
    EXPECT_TRUE (two[4].isTransparent());
    EXPECT_TRUE (coloursFromWords ({})[0].isTransparent());

    // Twelve or more words: the first twelve, in order.
    std::vector<juce::String> thirteen (13, "bleu");
    // Index 11 is the last one used: "noir" must come out there, and the "rouge" after it must be
    // dropped.
    thirteen[11] = "noir";
    thirteen[12] = "rouge";
    const auto twelve = coloursFromWords (thirteen);
    EXPECT_EQ (twelve[1].getARGB(), 0xff2f7fd8u);
    EXPECT_EQ (twelve[11].getARGB(), 0xff141414u);
}
