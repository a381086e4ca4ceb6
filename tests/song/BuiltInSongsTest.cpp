/*
 * Checks the songs built into the program against fixed tables. The first test walks each song
 * once, gathering note counts and end beats per hand while it checks the order of the notes; the
 * second looks at single notes of the two exercises. Titles are translated when the list is built,
 * so a test that compares them must set the language first.
 */
#include "song/BuiltInSongs.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "song/SongLimits.h"

#include <gtest/gtest.h>

using namespace mv;

namespace
{
// The ends are the beats where each hand's last note stops, not bar ends: the first exercise stops
// at 14, inside its fourth bar. A hand without notes has 0 for both values.
struct Expected
{
    const char* id;
    const char* frenchTitle;
    double tempo;
    int rightNotes, leftNotes;
    double rightEnd, leftEnd;
};

const Expected expectedSongs[] = {
    { "builtin:exercice-1", "Exercice 1 : Do Ré Mi Fa Sol", 80, 10, 0, 14, 0 },
    { "builtin:au-clair-de-la-lune", "Au clair de la lune", 90, 44, 0, 64, 0 },
    { "builtin:ode-a-la-joie", "Ode à la joie (deux mains)", 84, 30, 8, 32, 32 },
    { "builtin:vive-le-vent", "Vive le vent (deux mains)", 100, 51, 16, 64, 64 },
    { "builtin:exercice-2", "Exercice 2 : accords main gauche", 70, 0, 12, 0, 14 },
};
} // namespace

TEST (BuiltInSongs, FiveSortedSongsWithTheirHandsAndLengths)
{
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    const auto songs = builtInSongs();
    // Fatal, because the loop indexes the table by song.
    ASSERT_EQ (songs.size(), std::size (expectedSongs));

    for (size_t i = 0; i < songs.size(); ++i)
    {
        const auto& song = songs[i];
        const auto& expected = expectedSongs[i];
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (song.id, expected.id);
        EXPECT_EQ (song.title, utf8 (expected.frenchTitle));
        EXPECT_EQ (song.tempo, expected.tempo);
        EXPECT_EQ (song.beatsPerBar(), 4.0);
        EXPECT_EQ (song.keyFifths, 0);
        EXPECT_TRUE (song.composer.isEmpty());
        EXPECT_TRUE (song.marks.empty());
        EXPECT_TRUE (checkSongLimits (song).isEmpty());

        // Indexed by hand, 0 for right and 1 for left, which is why the hand is checked fatally
        // before it is used.
        int count[2] = { 0, 0 };
        double end[2] = { 0, 0 };
        for (size_t n = 0; n < song.notes.size(); ++n)
        {
            const auto& note = song.notes[n];
            ASSERT_TRUE (note.hand == 0 || note.hand == 1);
            EXPECT_EQ (note.finger, 0);
            EXPECT_EQ (note.spelling, 0);
            ++count[note.hand];
            end[note.hand] = std::max (end[note.hand], note.start + note.length);
            if (n > 0)
            {
                const auto& before = song.notes[n - 1];
                // Notes are ordered by start, then by pitch; equal pairs are allowed.
                EXPECT_TRUE (before.start < note.start
                             || (before.start == note.start && before.pitch <= note.pitch));
            }
        }
        EXPECT_EQ (count[0], expected.rightNotes);
        EXPECT_EQ (count[1], expected.leftNotes);
        EXPECT_EQ (end[0], expected.rightEnd);
        EXPECT_EQ (end[1], expected.leftEnd);
        EXPECT_EQ (song.lengthInBeats(), std::max (expected.rightEnd, expected.leftEnd));
    }
}

TEST (BuiltInSongs, ChordsAndRestsOfTheExercises)
{
    const auto songs = builtInSongs();
    // Exercice 1 rests two beats after G: its second phrase starts at 8.
    EXPECT_EQ (songs[0].notes[5].start, 8.0);
    EXPECT_EQ (songs[0].notes[5].pitch, 67);

    // Exercice 2: three-note chords of two beats every bar, lowest note first.
    const auto& chords = songs[4].notes;
    const int pitches[] = { 48, 52, 55, 48, 53, 57, 47, 50, 55, 48, 52, 55 };
    for (size_t i = 0; i < chords.size(); ++i)
    {
        EXPECT_EQ (chords[i].pitch, pitches[i]);
        // Whole-number division gives the chord: note 5 is in chord 1 and starts at beat 4. The
        // last chord starts at 12 and ends at 14, as in the table above.
        EXPECT_EQ (chords[i].start, 4.0 * (double) (i / 3));
        EXPECT_EQ (chords[i].length, 2.0);
    }
}

TEST (BuiltInSongs, TitlesFollowTheLanguageWhenBuilt)
{
    ASSERT_TRUE (i18n::setLanguage ("en"));
    const auto english = builtInSongs();
    ASSERT_TRUE (i18n::setLanguage ("fr"));
    // Still English after the switch: a list already built keeps its titles.
    EXPECT_EQ (english[2].title, "Ode to Joy (both hands)");
    EXPECT_EQ (builtInSongs()[2].title, utf8 ("Ode à la joie (deux mains)"));
}
