#include "NoteOrder.h"

#include "core/Prefault.h"

#include <algorithm>
#include <array>

namespace mv
{
namespace
{
// A note's key: tick, pitch and index in 64 bits, as long as ticks fit in 40 bits (a song is
// at most 537,600,000 ticks long, but unrolled repeats may reach further before the reader
// refuses them) and there are at most 2^17 notes (the reader keeps at most 100,000).
constexpr int indexBits = 17;
constexpr int pitchBits = 7;
constexpr int64_t tickLimit = int64_t{ 1 } << (64 - indexBits - pitchBits);
constexpr int digitBits = 11;
constexpr size_t indexMask = (size_t{ 1 } << indexBits) - 1;

// Moves a note, on average, that the insertion sort may take before it leaves the rest to the
// radix sort: notes written a bar of one hand after the other take 1.5 to 5.
constexpr size_t movesBeforeRadixSort = 8;

/** Sorts the keys by insertion while that takes at most `budget` moves in all; false when it
    stops short, the keys then partly sorted. Readers list the notes nearly in order (the notes
    of one hand in a bar, then those of the other), which insertion sorts in a few moves a note
    and with no second list. Every key is distinct (it holds the note's index), so the order
    reached, by this or by the radix sort after it, is the one order of the keys. */
bool insertionSortWithin (LuamNoteOrder& keys, size_t budget)
{
    for (size_t i = 1; i < keys.size(); ++i)
    {
        const auto key = keys[i];
        auto j = i;
        for (; j > 0 && keys[j - 1] > key; --j)
            keys[j] = keys[j - 1];
        keys[j] = key;
        if (i - j > budget)
            return false;
        budget -= i - j;
    }
    return true;
}

/** Room for the other half of the sort's keys, prefaulted and never zero-filled: each pass
    writes every entry before the next reads it. */
struct Scratch
{
    explicit Scratch (size_t count)
        : bytes (count * sizeof (size_t))
        , keys (static_cast<size_t*> (allocateLargeBlock (bytes)))
    {
        prefaultForWriting (keys, bytes);
    }

    ~Scratch() { freeLargeBlock (keys, bytes); }

    Scratch (const Scratch&) = delete;
    Scratch& operator= (const Scratch&) = delete;

    const size_t bytes;
    size_t* const keys;
};

/** Sorts the keys by their bits above the index, least significant digit first, and leaves
    the indices alone in their place. Each pass is stable and keys of equal ticks and pitches
    come in index order (those the insertion sort moved too), so they keep the file's order.
    Digits that all keys share are skipped: few passes remain for the usual ticks. */
void radixSortToIndices (LuamNoteOrder& keys)
{
    const auto n = keys.size();
    const Scratch scratch (n);
    size_t* from = keys.data();
    size_t* to = scratch.keys;
    std::array<size_t, (1u << digitBits) + 1> counts;
    for (int shift = indexBits; shift < 64; shift += digitBits)
    {
        counts.fill (0);
        for (size_t i = 0; i < n; ++i)
            ++counts[((from[i] >> shift) & ((1u << digitBits) - 1)) + 1];
        if (std::any_of (counts.begin(), counts.end(), [n] (size_t c) { return c == n; }))
            continue;
        for (size_t d = 1; d < counts.size(); ++d)
            counts[d] += counts[d - 1];
        for (size_t i = 0; i < n; ++i)
            to[counts[(from[i] >> shift) & ((1u << digitBits) - 1)]++] = from[i];
        std::swap (from, to);
    }
    for (size_t i = 0; i < n; ++i)
        keys[i] = from[i] & indexMask;
}
} // namespace

LuamNoteOrder sortedNoteOrder (const LuamPlacedNoteList& notes)
{
    // The keys are made in the list that becomes the order, so that no list is filled twice.
    LuamNoteOrder order;
    reservePrefaulted (order, notes.size());
    bool fits = notes.size() < (size_t{ 1 } << indexBits);
    for (size_t i = 0; fits && i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        fits = n.tick >= 0 && n.tick < tickLimit && n.pitch >= 0 && n.pitch < 128;
        order.push_back (((((size_t) n.tick << pitchBits) | (size_t) n.pitch) << indexBits) | i);
    }
    if (fits)
    {
        if (insertionSortWithin (order, movesBeforeRadixSort * order.size()))
            for (auto& key : order)
                key &= indexMask;
        else
            radixSortToIndices (order);
        return order;
    }

    order.clear();
    for (size_t i = 0; i < notes.size(); ++i)
        order.push_back (i);
    std::stable_sort (order.begin(), order.end(),
                      [&notes] (size_t a, size_t b)
                      {
                          if (notes[a].tick != notes[b].tick)
                              return notes[a].tick < notes[b].tick;
                          return notes[a].pitch < notes[b].pitch;
                      });
    return order;
}
} // namespace mv
