#include "song/NoteSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace mv;

namespace
{
bool before (const SongNote& a, const SongNote& b)
{
    if (a.start != b.start)
        return a.start < b.start;
    if (a.pitch != b.pitch)
        return a.pitch < b.pitch;
    return a.hand < b.hand;
}
} // namespace

TEST (NoteSort, GivesTheStableSortOfAnyNotesOrLists)
{
    // Tracks running forward in time with chords in any order, a few notes out of place, big
    // chords, shuffled lists, equal notes told apart by their finger, a start that is no number.
    std::mt19937 random (80);
    for (int round = 0; round < 400; ++round)
    {
        std::vector<SongNote> notes;
        const int tracks = 1 + (int) (random() % 4);
        for (int t = 0; t < tracks; ++t)
        {
            double start = (double) (random() % 4);
            for (int n = (int) (random() % 60); n > 0; --n)
            {
                const int chord = random() % 8 == 0 ? 20 : 1 + (int) (random() % 4);
                for (int k = 0; k < chord; ++k)
                    notes.push_back ({ start, 1.0, 60 + (int) (random() % 5), (int) (random() % 3),
                                       (int) notes.size() % 6 });
                start += (double) (random() % 3) * 0.5;
            }
        }
        if (round % 5 == 0 && notes.size() > 3)
            std::swap (notes[random() % notes.size()], notes[random() % notes.size()]);
        if (round % 7 == 0)
            std::shuffle (notes.begin(), notes.end(), random);
        if (round % 50 == 0 && !notes.empty())
            notes[random() % notes.size()].start = std::nan ("");

        auto expected = notes;
        std::stable_sort (expected.begin(), expected.end(), before);

        // The same notes as lists (up to 20 of them) merged, or sorted as one list.
        std::vector<std::vector<SongNote>> lists ((size_t) (1 + round % 20));
        for (size_t i = 0; i < notes.size(); ++i)
            lists[i * lists.size() / std::max<size_t> (notes.size(), 1)].push_back (notes[i]);
        std::vector<std::vector<SongNote>*> pointers;
        for (auto& list : lists)
            pointers.push_back (&list);
        if (round % 2 == 0)
            notes = mergedNotes (pointers);
        else
            sortNotes (notes);
        ASSERT_EQ (notes.size(), expected.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            // NaN never equals itself: compare the bits that matter.
            EXPECT_EQ (std::isnan (notes[i].start), std::isnan (expected[i].start)) << "round " << round;
            if (!std::isnan (notes[i].start))
            {
                EXPECT_EQ (notes[i].start, expected[i].start) << "round " << round;
            }
            EXPECT_EQ (notes[i].pitch, expected[i].pitch) << "round " << round;
            EXPECT_EQ (notes[i].finger, expected[i].finger) << "round " << round;
        }
    }
}
