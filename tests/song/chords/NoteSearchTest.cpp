/*
 * Compares firstNoteFrom, which starts from the place kept in a cursor, with a plain
 * std::lower_bound over the same sorted notes. The cursor may affect only the speed, so both must
 * give the same index for each start, whatever was searched before. The random numbers have a
 * fixed seed, so each run makes the same searches.
 */
#include "song/chords/NoteSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace mv;

namespace
{
// Keeps the order given, so the starts must be listed in rising order for a search to work.
std::vector<SongNote> notesAt (std::initializer_list<double> starts)
{
    std::vector<SongNote> notes;
    for (auto start : starts)
    {
        SongNote n;
        n.start = start;
        notes.push_back (n);
    }
    return notes;
}

size_t lowerBound (const std::vector<SongNote>& notes, double start)
{
    return (size_t) (std::lower_bound (notes.begin(), notes.end(), start,
                                       [] (const SongNote& n, double s) { return n.start < s; })
                     - notes.begin());
}
} // namespace

TEST (NoteSearch, FindsWhatABinarySearchFindsFromAnyLastPlace)
{
    // Searches forwards and backwards, near and far, before the first note and past the last, on
    // equal starts, with a cursor of its own and with one cursor taken in turn by three lists.
    std::mt19937 random (7);
    std::vector<SongNote> song;
    for (int i = 0; i < 5000; ++i)
    {
        SongNote n;
        n.start = (double) (random() % 8000) / 4.0;
        song.push_back (n);
    }
    std::sort (song.begin(), song.end(),
               [] (const SongNote& a, const SongNote& b) { return a.start < b.start; });
    const auto small = notesAt ({ 1.0, 1.0, 1.0, 2.5 });
    const std::vector<SongNote> empty;

    NoteCursor own, shared;
    int wrong = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto jump = random() % 4;
        // One search in four, on average, jumps anywhere from -50 to 2049.75, beyond both ends of
        // the song. The others follow i, on the beat, a quarter after it or a half before it, and
        // drop back to the start every 2000 rounds.
        const auto start = jump == 0 ? (double) (random() % 8400) / 4.0 - 50.0
                                     : (double) (i % 2000)
                                           + (jump == 1   ? 0.0
                                              : jump == 2 ? 0.25
                                                          : -0.5);
        auto& cursor = i % 3 == 0 ? shared : own;
        wrong += (size_t) (firstNoteFrom (song, start, cursor) - song.begin()) != lowerBound (song, start);
        // The shared cursor comes here from a list of 5000 notes, so its place can lie far beyond
        // the 4 notes of small or the end of the empty list.
        if (i % 7 == 0)
        {
            const auto near = (double) (random() % 16) / 4.0;
            wrong +=
                (size_t) (firstNoteFrom (small, near, shared) - small.begin()) != lowerBound (small, near);
            wrong += firstNoteFrom (empty, near, shared) != empty.end();
        }
    }
    EXPECT_EQ (wrong, 0);
}
