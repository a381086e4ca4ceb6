/*
 * Reads the songs built into the program as resources and checks each against a table row giving
 * its metre and played length. One loop fetches a row's bytes from the course or the traditional
 * set, hands them to the Luam reader and compares the song that results. A newly embedded song is
 * checked once it has a row here.
 */
#include "i18n/EmbeddedResources.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
struct EmbeddedSong
{
    const char* resource;
    bool course; // else traditional
    int numerator;
    int denominator;
    double lengthInBeats; // as written, repeats played
};

const EmbeddedSong embeddedSongs[] = {
    { "_01StartWithMiddleC_luam", true, 4, 4, 64 },   { "_02ChordOfCMajor_luam", true, 4, 4, 48 },
    { "_03UpAndDown_luam", true, 4, 4, 48 },          { "_04ClairDeLaLune_luam", true, 4, 4, 64 },
    { "_05ChordOfFMajor_luam", true, 4, 4, 48 },      { "_06DownAndUp_luam", true, 3, 4, 36 },
    { "_07IntervalsRightHand_luam", true, 4, 4, 32 }, { "_08IntervalsLeftHand_luam", true, 4, 4, 32 },
    { "_02LavendersBlue_luam", false, 3, 4, 50 }, // a pickup of one beat, then eight bars played twice
    { "_03SkipToMyLou_luam", false, 4, 4, 64 },   // eight bars played twice
    { "_04FrereJacques_luam", false, 4, 4, 32 },      { "_05ScarboroughFair_luam", false, 3, 4, 51 },
    { "_06Greensleeves_luam", false, 3, 4, 99 },      { "_07AmazingGrace_luam", false, 3, 4, 51 },
};

TEST (LuamEmbeddedSongs, EveryEmbeddedSongReads)
{
    for (const auto& row : embeddedSongs)
    {
        int size = 0;
        // The two sets have separate lookups, so a row with the wrong flag ends at the null check
        // below.
        const char* data = row.course ? CourseSongsData::getNamedResource (row.resource, size)
                                      : TraditionalSongsData::getNamedResource (row.resource, size);
        ASSERT_NE (data, nullptr) << row.resource;

        Song song;
        juce::String error;
        ASSERT_TRUE (readLuamData (data, (size_t) size, row.resource, song, error))
            << row.resource << ": " << error;

        // The resource name is passed as the fallback title, so finding it in the song would mean
        // the file gives no title of its own.
        EXPECT_NE (song.title, juce::String (row.resource)) << "the file names its piece";
        EXPECT_EQ (song.instrument, "piano") << row.resource;
        EXPECT_EQ (song.timeSignatureNumerator(), row.numerator) << row.resource;
        EXPECT_EQ (song.timeSignatureDenominator(), row.denominator) << row.resource;
        EXPECT_EQ (song.lengthInBeats(), row.lengthInBeats) << row.resource;
        EXPECT_GE (song.tempo, 60.0) << row.resource;

        bool right = false, left = false;
        for (const auto& note : song.notes)
        {
            // Hand 0 is right and 1 is left; a pedal note, 2, sets neither flag.
            right = right || note.hand == 0;
            left = left || note.hand == 1;
        }
        EXPECT_TRUE (right && left) << row.resource << ": both hands play";
    }
}
} // namespace
