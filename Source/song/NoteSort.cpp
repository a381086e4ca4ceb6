#include "NoteSort.h"

#include <algorithm>
#include <cmath>

namespace mv
{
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

constexpr size_t mostRuns = 64;     ///< beyond that, the stable sort does better
constexpr size_t largestChord = 16; ///< notes of one start put in order by insertion

/** Puts each group of notes of one start in order and returns where each run of starts that
    never go back begins; empty when there are too many runs to merge. */
std::vector<size_t> orderedRuns (std::vector<SongNote>& notes)
{
    std::vector<size_t> runs;
    for (size_t i = 0; i < notes.size();)
    {
        if (i == 0 || notes[i].start < notes[i - 1].start)
        {
            if (runs.size() == mostRuns)
                return {};
            runs.push_back (i);
        }

        size_t end = i + 1;
        while (end < notes.size() && notes[end].start == notes[i].start)
            ++end;
        const auto first = notes.begin() + (std::ptrdiff_t) i, last = notes.begin() + (std::ptrdiff_t) end;
        if (end - i > largestChord)
            std::stable_sort (first, last, before);
        else
            for (auto it = first + 1; it < last; ++it) // insertion, stable
                for (auto at = it; at > first && before (*at, *(at - 1)); --at)
                    std::iter_swap (at, at - 1);
        i = end;
    }
    return runs;
}
} // namespace

std::vector<SongNote> mergedNotes (std::vector<std::vector<SongNote>*> lists)
{
    size_t count = 0;
    for (const auto* list : lists)
        count += list->size();
    std::vector<SongNote> notes;
    notes.reserve (count);

    // Each list, once its chords are in order, must be one run; few lists are merged by
    // looking at each one's next note.
    constexpr size_t mostLists = 16;
    const bool merge =
        lists.size() <= mostLists
        && std::all_of (lists.begin(), lists.end(),
                        [] (std::vector<SongNote>* list)
                        {
                            const bool numbers =
                                std::none_of (list->begin(), list->end(),
                                              [] (const SongNote& n) { return std::isnan (n.start); });
                            return numbers && (list->empty() || orderedRuns (*list).size() == 1);
                        });
    if (!merge)
    {
        for (auto* list : lists)
            notes.insert (notes.end(), list->begin(), list->end());
        sortNotes (notes);
        return notes;
    }

    std::vector<size_t> next (lists.size(), 0);
    for (;;)
    {
        // The earliest next note; among equal ones, the first list's.
        int chosen = -1;
        for (size_t l = 0; l < lists.size(); ++l)
            if (next[l] < lists[l]->size()
                && (chosen < 0
                    || before ((*lists[l])[next[l]], (*lists[(size_t) chosen])[next[(size_t) chosen]])))
                chosen = (int) l;
        if (chosen < 0)
            return notes;
        notes.push_back ((*lists[(size_t) chosen])[next[(size_t) chosen]++]);
    }
}

void sortNotes (std::vector<SongNote>& notes)
{
    // A start that is not a number compares false both ways: the order is then no ordering and
    // only the stable sort itself says where such notes go.
    if (std::any_of (notes.begin(), notes.end(), [] (const SongNote& n) { return std::isnan (n.start); }))
    {
        std::stable_sort (notes.begin(), notes.end(), before);
        return;
    }

    auto runs = orderedRuns (notes);
    if (runs.empty() && !notes.empty())
    {
        std::stable_sort (notes.begin(), notes.end(), before);
        return;
    }

    // Adjacent runs merged pair by pair until one is left; a merge takes the earlier run's note
    // first among equal ones, as the stable sort would. Merged in place, each merge borrowing
    // room for the shorter of its two runs only, rather than a second list of every note: a
    // long song's notes are then written into little fresh memory.
    while (runs.size() > 1)
    {
        std::vector<size_t> next;
        for (size_t r = 0; r < runs.size(); r += 2)
        {
            const auto begin = runs[r];
            const auto middle = r + 1 < runs.size() ? runs[r + 1] : notes.size();
            const auto end = r + 2 < runs.size() ? runs[r + 2] : notes.size();
            std::inplace_merge (notes.begin() + (std::ptrdiff_t) begin,
                                notes.begin() + (std::ptrdiff_t) middle, notes.begin() + (std::ptrdiff_t) end,
                                before);
            next.push_back (begin);
        }
        runs = std::move (next);
    }
}
} // namespace mv
