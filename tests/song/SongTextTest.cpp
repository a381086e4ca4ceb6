#include "i18n/Utf8.h"
#include "song/chords/Symbol.h"
#include "song/midi/TrackNames.h"

#include <gtest/gtest.h>

using namespace mv;

TEST (ChordSymbol, TellsChordSymbolsFromText)
{
    const std::pair<const char*, bool> cases[] = {
        { "Cmaj7", true },
        { "F#m7b5", true },
        { "Bb7(#11)", true },
        { "C/E", true },
        { "Dø", true },
        { "N.C.", true },
        { "  Am  ", true },  // trimmed
        { "E♭m7/D♭", true }, // music sharp and flat signs
        { "Gsus4", true },
        { "F##7", true },
        { "Cbsus4/A##", true }, // double sharps and flats, on the bass too
        { "Cbsus4/A𝄪", true },
        { "E𝄫m/B𝄫", true },
        { "Cadd9", true },
        { "Bdim7", true },
        { "C°", true },
        { "CΔ7", true },
        { "Amin", true },
        { "Cmaj7(9,#11) add13b9", true },   // 20 characters
        { "Cmaj7(9,#11) add13b13", false }, // 21 characters
        { "H7", false },
        { "C/", false },    // nothing after the slash
        { "C/Eb7", false }, // the bass ends the symbol
        { "Cx", false },
        { "", false },
        { "   ", false },
        { "c", false },
        { "Chorus", false },
        { "Intro", false },
    };

    for (auto [text, expected] : cases)
        EXPECT_EQ (isChordSymbol (utf8 (text)), expected) << text;
}

TEST (TrackNames, HandWordsInEnglishAndFrench)
{
    const std::pair<const char*, int> cases[] = {
        { "Piano RH", 1 }, { "Main gauche", -1 }, { "Pédalier", 2 },  { "Right and left", 0 }, // two kinds
        { "Piano", 0 },    { "MD", 1 },           { "piano-lh", -1 }, // any non-letter separates words
        { "Pedale 1", 2 }, { "RH & RH", 1 },      { "Rhythm", 0 },    // whole words only
        { "", 0 },
    };

    for (auto [name, expected] : cases)
        EXPECT_EQ (handFromTrackName (utf8 (name)), expected) << name;
}
