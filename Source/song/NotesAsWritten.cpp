/*
 * Shortens a held note to the moment another hand strikes its key, and restores the whole lengths
 * for printing. Both directions meet in writtenLength: the cut stores the whole length there, and
 * songAsWritten moves it back into length on a copy, leaving the given song untouched.
 */
#include "NotesAsWritten.h"

#include <algorithm>
#include <numeric>

namespace mv
{
namespace
{
constexpr double sameStartBeats = 0.000001; // beats: starts closer than this are one
} // namespace

double writtenLengthOf (const SongNote& note) { return std::max (note.length, note.writtenLength); }

void cutKeysStruckByTheOtherHand (std::vector<SongNote>& notes)
{
    // Indices are sorted instead of the notes, so the caller's order survives while the notes of
    // one key become neighbours.
    std::vector<size_t> order (notes.size());
    std::iota (order.begin(), order.end(), size_t{ 0 });
    std::stable_sort (order.begin(), order.end(),
                      [&notes] (size_t a, size_t b)
                      {
                          if (notes[a].pitch != notes[b].pitch)
                              return notes[a].pitch < notes[b].pitch;
                          return notes[a].start < notes[b].start;
                      });

    for (size_t i = 0; i < order.size(); ++i)
    {
        auto& held = notes[order[i]];
        const auto end = held.start + held.length;
        // The first strike of the key by another hand while this one holds it; notes of one
        // pitch follow each other in `order`, earliest first.
        for (size_t j = i + 1; j < order.size(); ++j)
        {
            const auto& other = notes[order[j]];
            // Starts only grow within a pitch, so no later note can fall inside the held one
            // either.
            if (other.pitch != held.pitch || !(other.start < end - sameStartBeats))
                break;
            if (other.hand == held.hand || !(other.start > held.start + sameStartBeats))
                continue;
            // Saved before length is overwritten: a note from 0 to 4 struck at 1 gets length 1 and
            // writtenLength 4.
            held.writtenLength = writtenLengthOf (held);
            held.length = other.start - held.start;
            break;
        }
    }
}

std::optional<Song> songAsWritten (const Song& song)
{
    const auto longer = [] (const SongNote& n) { return n.writtenLength > n.length; };
    if (std::none_of (song.notes.begin(), song.notes.end(), longer))
        return std::nullopt;
    auto written = song;
    for (auto& note : written.notes)
    {
        note.length = writtenLengthOf (note);
        note.writtenLength = 0.0;
    }
    return written;
}
} // namespace mv
