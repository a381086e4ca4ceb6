// A key one hand holds while the other strikes it: the page prints the held note whole, tied
// over its bars, beside the other hand's chords, while the song sounds the key as one key.

#include "library/SongFiles.h"
#include "notation/ScoreEngraving.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::notation;

namespace
{
struct Printed
{
    bool tiedIn = false, tiesOut = false;
    double beat = 0.0, length = 0.0;
};

/** The heads printed for notes of that pitch and hand in the bar. */
std::vector<Printed> printed (ScoreEngraving& engraving, int64_t barIndex, int pitch, int hand)
{
    std::vector<Printed> found;
    const auto& bar = engraving.bar (barIndex);
    for (const auto& chord : bar.chords)
        for (uint32_t i = 0; i < chord.headCount; ++i)
        {
            const auto& head = bar.head (chord, i);
            const auto& note = engraving.song().notes[head.note];
            if (note.pitch == pitch && note.hand == hand && !head.duplicate)
                found.push_back ({ head.tiedIn, head.tiesOut, chord.beat - bar.start, chord.length });
        }
    return found;
}
} // namespace

TEST (HeldKey, TheGymnopediesHeldFSharpIsPrintedTiedOverItsFourBars)
{
    Song song;
    juce::String error;
    const juce::File file (juce::String (QP_SOURCE_DIR)
                           + "/Resources/Bibliotheque/morceaux/satie-gymnopedie-1.luam");
    ASSERT_TRUE (loadSongFile (file, song, error)) << error;

    // The right hand's F#4 of bars 9-12 sounds until the left hand's chord strikes the key.
    const int fSharp = 66, right = 0, left = 1;
    const auto held = std::find_if (song.notes.begin(), song.notes.end(),
                                    [&] (const SongNote& n)
                                    { return n.pitch == fSharp && n.hand == right && n.start == 24.0; });
    ASSERT_NE (held, song.notes.end());
    EXPECT_EQ (held->length, 1.0);
    EXPECT_EQ (held->writtenLength, 12.0);

    ScoreEngraving engraving;
    engraving.follow (song, 1, {});
    for (int64_t bar = 8; bar < 12; ++bar)
    {
        SCOPED_TRACE ("bar " + std::to_string (bar + 1));
        const auto heads = printed (engraving, bar, fSharp, right);
        ASSERT_EQ (heads.size(), 1u);
        EXPECT_EQ (heads[0].beat, 0.0);
        EXPECT_EQ (heads[0].length, 3.0);
        EXPECT_EQ (heads[0].tiedIn, bar > 8);
        EXPECT_EQ (heads[0].tiesOut, bar < 11);
        // The left hand's chord still has its F#4 on the second beat.
        const auto chord = printed (engraving, bar, fSharp, left);
        ASSERT_EQ (chord.size(), 1u);
        EXPECT_EQ (chord[0].beat, 1.0);
        EXPECT_EQ (chord[0].length, 2.0);
        // No rest in the right hand's held bars.
        for (const auto& rest : engraving.bar (bar).rests)
            EXPECT_NE (rest.staff, trebleStaff) << "rest at " << rest.beat;
    }

    // The engraving keeps the song's note indices.
    EXPECT_EQ (engraving.song().notes.size(), song.notes.size());
    EXPECT_EQ (engraving.song().notes[(size_t) (held - song.notes.begin())].length, 12.0);
}
