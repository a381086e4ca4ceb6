/*
 * Covers keys held by one hand and struck by the other: cutKeysStruckByTheOtherHand ends the
 * sounding length at the strike and puts the full one in writtenLength, and songAsWritten turns
 * this back. The first test drives both on hand-built notes. The second sends a Luam text through
 * the reader, the writer and the reader again, and needs equal notes from both readings.
 */
#include "song/NotesAsWritten.h"
#include "song/luam/Reader.h"
#include "song/luam/Writer.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
SongNote keyNote (double start, double length, int pitch, int hand)
{
    SongNote n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.hand = hand;
    return n;
}

// Keeps the vector order, so comparing the result also shows that cutting leaves the notes where
// they were.
std::vector<std::pair<double, double>> soundingAndWritten (const std::vector<SongNote>& notes)
{
    std::vector<std::pair<double, double>> out;
    for (const auto& n : notes)
        out.emplace_back (n.length, n.writtenLength);
    return out;
}
} // namespace

TEST (NotesAsWritten, OnlyAStrikeByTheOtherHandCutsAHeldKey)
{
    struct Row
    {
        const char* what;
        std::vector<SongNote> notes;
        std::vector<std::pair<double, double>> expected; // length, written length
    };
    // A written length of 0 marks a note that was not cut. In the first row the key held from 0 to
    // 4 is struck at 1, so it sounds for 1 and keeps 4 as written.
    const std::vector<Row> rows{
        { "struck by the other hand",
          { keyNote (0, 4, 66, 0), keyNote (1, 2, 66, 1) },
          { { 1, 4 }, { 2, 0 } } },
        { "struck by its own hand",
          { keyNote (0, 4, 66, 0), keyNote (1, 2, 66, 0) },
          { { 4, 0 }, { 2, 0 } } },
        { "struck together", { keyNote (0, 4, 66, 0), keyNote (0, 2, 66, 1) }, { { 4, 0 }, { 2, 0 } } },
        { "struck after its end", { keyNote (0, 1, 66, 0), keyNote (1, 2, 66, 1) }, { { 1, 0 }, { 2, 0 } } },
        { "another key", { keyNote (0, 4, 66, 0), keyNote (1, 2, 67, 1) }, { { 4, 0 }, { 2, 0 } } },
        { "the first strike cuts, in any order",
          { keyNote (3, 1, 66, 1), keyNote (0, 4, 66, 0), keyNote (2, 1, 66, 1) },
          { { 1, 0 }, { 2, 4 }, { 1, 0 } } },
        { "a written length is kept when cut again",
          { keyNote (0, 2, 66, 0), keyNote (1, 1, 66, 1) },
          { { 1, 3 }, { 1, 0 } } },
    };
    // Copies the row, because the table is const and the cut changes the notes in place.
    for (auto row : rows)
    {
        // Only the last row begins with a written length, 3; without it the cut from 2 to 1 would
        // store 2. The row is found by its name, so renaming it drops this setup.
        if (juce::String (row.what).startsWith ("a written"))
            row.notes[0].writtenLength = 3;
        cutKeysStruckByTheOtherHand (row.notes);
        EXPECT_EQ (soundingAndWritten (row.notes), row.expected) << row.what;
    }

    Song song;
    song.notes = { keyNote (0, 1, 66, 0), keyNote (1, 2, 66, 1) };
    // No written length is set yet, so there is nothing to restore and no song comes back.
    EXPECT_FALSE (songAsWritten (song));
    song.notes[0].writtenLength = 4;
    const auto written = songAsWritten (song);
    ASSERT_TRUE (written);
    EXPECT_EQ (soundingAndWritten (written->notes),
               (std::vector<std::pair<double, double>>{ { 4, 0 }, { 2, 0 } }));
}

TEST (NotesAsWritten, ALuamFileKeepsItsHeldNoteThroughAReadingAndAWriting)
{
    // The right hand holds F#4 three bars; the left hand strikes it on beat 2 of each bar, and
    // strikes D4 with the right hand on beat 1 (the later of the two wins, as before).
    const juce::String text =
        "song { format = \"luam\", version = \"0.5\", title = \"Tenue\" }\n"
        "time_signature(\"1:1\", \"3/4\")\n"
        "track \"Piano\" { instrument = \"piano\", staves = 2 }\n"
        "notes(\"1:1\", \"Piano\", \"F#4/2.~ | F#4/2.~ | F#4/2. |\", { hand = \"right\" })\n"
        "notes(\"1:1\", \"Piano\", \"D4/2 r/4 | r/2. | r/2. |\", { hand = \"right\" })\n"
        "notes(\"1:1\", \"Piano\", \"D4/4 F#4/2 | r/4 F#4/2 | r/4 F#4/2 |\", { hand = \"left\" })\n";
    Song song;
    juce::String error;
    ASSERT_TRUE (readLuamText (text, "tenue.luam", song, error)) << error;

    const auto held = std::find_if (song.notes.begin(), song.notes.end(),
                                    [] (const SongNote& n) { return n.pitch == 66 && n.hand == 0; });
    ASSERT_NE (held, song.notes.end());
    EXPECT_EQ (held->start, 0.0);
    EXPECT_EQ (held->length, 1.0);
    // Three tied bars of 3/4 make 9 beats, while the first left-hand strike, at beat 1, ends the
    // sound there.
    EXPECT_EQ (held->writtenLength, 9.0);
    EXPECT_EQ (std::count_if (song.notes.begin(), song.notes.end(),
                              [] (const SongNote& n) { return n.pitch == 62; }),
               1)
        << "struck together: one key, as before";

    juce::StringArray warnings;
    const auto written = writeLuam (song, {}, {}, &warnings);
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString (" | ");
    Song back;
    ASSERT_TRUE (readLuamText (written, "tenue.luam", back, error)) << error;
    EXPECT_EQ (back.notes, song.notes);
}
