#include "LuamNoteOrder.h"

#include <algorithm>
#include <array>
#include <numeric>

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

/** Sorts the keys by their bits above the index, least significant digit first. Each pass is
    stable and the keys start in index order, so equal ticks and pitches keep the file's order.
    Digits that all keys share are skipped: few passes remain for the usual ticks. */
void radixSort (std::vector<uint64_t>& keys)
{
    std::vector<uint64_t> buffer (keys.size());
    std::array<size_t, (1u << digitBits) + 1> counts;
    for (int shift = indexBits; shift < 64; shift += digitBits)
    {
        counts.fill (0);
        for (const auto key : keys)
            ++counts[((key >> shift) & ((1u << digitBits) - 1)) + 1];
        if (std::any_of (counts.begin(), counts.end(), [&] (size_t c) { return c == keys.size(); }))
            continue;
        for (size_t d = 1; d < counts.size(); ++d)
            counts[d] += counts[d - 1];
        for (const auto key : keys)
            buffer[counts[(key >> shift) & ((1u << digitBits) - 1)]++] = key;
        keys.swap (buffer);
    }
}
} // namespace

std::vector<size_t> sortedNoteOrder (const std::vector<LuamPlacedNote>& notes)
{
    std::vector<size_t> order (notes.size());
    const bool fits =
        notes.size() < (size_t{ 1 } << indexBits)
        && std::all_of (notes.begin(), notes.end(),
                        [] (const LuamPlacedNote& n)
                        { return n.tick >= 0 && n.tick < tickLimit && n.pitch >= 0 && n.pitch < 128; });
    if (!fits)
    {
        std::iota (order.begin(), order.end(), size_t{ 0 });
        std::stable_sort (order.begin(), order.end(),
                          [&notes] (size_t a, size_t b)
                          {
                              if (notes[a].tick != notes[b].tick)
                                  return notes[a].tick < notes[b].tick;
                              return notes[a].pitch < notes[b].pitch;
                          });
        return order;
    }

    std::vector<uint64_t> keys (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        keys[i] = ((((uint64_t) notes[i].tick << pitchBits) | (uint64_t) notes[i].pitch) << indexBits) | i;
    radixSort (keys);
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = (size_t) (keys[i] & ((uint64_t{ 1 } << indexBits) - 1));
    return order;
}
} // namespace mv
