#include "song/Accidentals.h"

#include <gtest/gtest.h>

using namespace mv;

TEST (Accidentals, AlterationInBothWritings)
{
    struct Case
    {
        int pitch, spelling, keyFifths;
        int simple, solfege;
    };
    const Case cases[] = {
        { 60, 1, 0, 0, 1 },                         // B sharp: a white key in simple writing
        { 61, 0, -3, -1, -1 },                      // black key unspelt: the key signature decides
        { 61, 0, 2, 1, 1 },     { 61, 0, 0, 1, 1 }, // C major takes sharps
        { 61, -1, 2, -1, -1 },                      // a single flat the song gives stays in every key
        { 61, -1, -3, -1, -1 }, { 61, 1, -3, 1, 1 },  { 62, 2, 0, 0, 2 }, // C double sharp
        { 61, 2, -3, -1, 2 },                         // B double sharp: simple writing follows the key
        { 61, 2, 0, 1, 2 },     { 59, -1, 0, 0, -1 }, // C flat
        { 62, -2, 0, 0, -2 },                         // E double flat
        { 62, 1, 0, 0, 0 },                           // D as C# would be a black letter: not a spelling
        { 0, 1, 0, 0, 0 },                            // the natural below 0 is outside the keys
        { 127, -1, 0, 0, 0 },                         // the natural above 127 too
        { 60, 3, 0, 0, 0 },                           // out-of-range spelling
        { 66, 3, -1, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SongNote n;
        n.pitch = c.pitch;
        n.spelling = (int8_t) c.spelling;
        EXPECT_EQ (noteAlteration (n, c.keyFifths, NoteWriting::simple), c.simple)
            << c.pitch << " " << c.spelling;
        EXPECT_EQ (noteAlteration (n, c.keyFifths, NoteWriting::solfege), c.solfege)
            << c.pitch << " " << c.spelling;
    }
}

TEST (Accidentals, BlackKeysAndFlatSpelling)
{
    EXPECT_TRUE (isBlackKey (61));
    EXPECT_FALSE (isBlackKey (60));
    EXPECT_FALSE (isBlackKey (-1)); // pitch class 11
    EXPECT_TRUE (isBlackKey (-11)); // pitch class 1

    SongNote n;
    n.pitch = 63;
    EXPECT_TRUE (n.spelledFlat (-1));
    EXPECT_FALSE (n.spelledFlat (0));
    n.spelling = 1;
    EXPECT_FALSE (n.spelledFlat (-4));
    n.spelling = -1;
    EXPECT_TRUE (n.spelledFlat (3));
    n.pitch = 64; // white key
    EXPECT_FALSE (n.spelledFlat (-4));
}

TEST (Accidentals, NoteWritingNames)
{
    EXPECT_EQ (noteWritingFromName ("solfege"), NoteWriting::solfege);
    EXPECT_EQ (noteWritingFromName ("Solfege"), NoteWriting::simple);
    EXPECT_EQ (noteWritingFromName (""), NoteWriting::simple);
    EXPECT_EQ (noteWritingName (NoteWriting::solfege), "solfege");
    EXPECT_EQ (noteWritingName (NoteWriting::simple), "simple");
    EXPECT_EQ (noteWritingName ((NoteWriting) 7), "simple");
}
