#pragma once

// The notes a score reader should give, checked note by note.

#include "song/Song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace importtest
{
struct Expected
{
    double start, length;
    int pitch, hand, finger, spelling;
};

/** The song's notes ordered by start (to a millionth of a beat), then pitch: lengths built
    from tuplet factors are not exact, so two equal starts may differ in the last bit. */
inline std::vector<mv::SongNote> byStartAndPitch (std::vector<mv::SongNote> notes)
{
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const mv::SongNote& a, const mv::SongNote& b)
                      {
                          const auto ta = std::llround (a.start * 1e6), tb = std::llround (b.start * 1e6);
                          return ta != tb ? ta < tb : a.pitch < b.pitch;
                      });
    return notes;
}

inline void expectNotes (const mv::Song& song, const std::vector<Expected>& expected)
{
    const auto notes = byStartAndPitch (song.notes);
    ASSERT_EQ (notes.size(), expected.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (notes[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR (notes[i].length, expected[i].length, 1e-9);
        EXPECT_EQ (notes[i].pitch, expected[i].pitch);
        EXPECT_EQ (notes[i].hand, expected[i].hand);
        EXPECT_EQ (notes[i].finger, expected[i].finger);
        EXPECT_EQ (notes[i].spelling, expected[i].spelling);
    }
}
} // namespace importtest
