/*
 * Orders and compares notes through one shared key, so that for ordinary numbers two notes are the
 * same exactly when neither sorts before the other; sameSong builds on this to compare whole
 * songs.
 */
#include "NoteOrder.h"

#include "SongSettings.h"

#include <tuple>

namespace mv::editor
{
namespace
{
auto orderKey (const SongNote& n)
{
    return std::tie (n.start, n.pitch, n.hand, n.length, n.finger, n.foot, n.spelling);
}
} // namespace

bool noteLess (const SongNote& a, const SongNote& b) { return orderKey (a) < orderKey (b); }

bool sameNote (const SongNote& a, const SongNote& b) { return orderKey (a) == orderKey (b); }

bool sameSong (const Song& a, const Song& b)
{
    // Comparing the sizes first lets the loops below index both songs with one counter.
    if (!(settingsOf (a) == settingsOf (b)) || a.notes.size() != b.notes.size()
        || a.marks.size() != b.marks.size())
        return false;

    for (size_t i = 0; i < a.notes.size(); ++i)
        if (!sameNote (a.notes[i], b.notes[i]))
            return false;

    for (size_t i = 0; i < a.marks.size(); ++i)
        if (a.marks[i].beat != b.marks[i].beat || a.marks[i].text != b.marks[i].text
            || a.marks[i].kind != b.marks[i].kind)
            return false;

    return true;
}
} // namespace mv::editor
