#include "ScoreEngraving.h"

#include <algorithm>
#include <cmath>

namespace mv::notation
{
void ScoreEngraving::follow (const Song& song, std::uint64_t revision, const EngravingOptions& options)
{
    const Key wanted{ revision,
                      song.notes.data(),
                      song.notes.size(),
                      song.keyFifths,
                      song.beatsPerBar(),
                      song.timeSignatureNumerator(),
                      song.timeSignatureDenominator(),
                      options };
    const bool sameSong = key && source == &song && key->revision == revision && key->notes == wanted.notes
                          && key->count == wanted.count && key->keyFifths == wanted.keyFifths
                          && key->barLength == wanted.barLength && key->numerator == wanted.numerator
                          && key->denominator == wanted.denominator;
    source = &song;
    if (sameSong && key->options == options)
        return;
    if (!sameSong)
    {
        // The page prints a note held while the other hand strikes its key whole; the notes
        // keep their places, so a note's index is the same in both.
        asWritten = songAsWritten (song);
        followed = asWritten ? &*asWritten : &song;
        shared = gatherFacts (*followed);
        engravedCount = 0;
    }
    key = wanted;
    bars.clear();
    spacings.clear();
}

void ScoreEngraving::evictIfFull (size_t needed)
{
    if (bars.size() + needed <= maxBars)
        return;
    // Keep the most recently used half.
    std::vector<std::uint64_t> ages;
    ages.reserve (bars.size());
    for (const auto& [index, kept] : bars)
        ages.push_back (kept.lastUse);
    std::nth_element (ages.begin(), ages.begin() + (std::ptrdiff_t) (ages.size() / 2), ages.end());
    const auto cut = ages[ages.size() / 2];
    for (auto it = bars.begin(); it != bars.end();)
        it = it->second.lastUse < cut ? bars.erase (it) : std::next (it);
}

const EngravedBar& ScoreEngraving::fetch (int64_t index)
{
    auto& kept = bars[index];
    if (kept.bar == nullptr)
    {
        kept.bar = std::make_unique<EngravedBar> (engraveBar (*followed, shared, index, key->options));
        ++engravedCount;
    }
    kept.lastUse = ++uses;
    return *kept.bar;
}

const EngravedBar& ScoreEngraving::bar (int64_t index)
{
    evictIfFull (1);
    return fetch (index);
}

const BarSpacing& ScoreEngraving::spacing (int64_t index)
{
    const auto found = spacings.find (index);
    if (found != spacings.end())
        return found->second;
    return spacings.emplace (index, barSpacing (bar (index))).first->second;
}

const std::vector<const EngravedBar*>& ScoreEngraving::span (double from, double to)
{
    spanned.clear();
    if (followed == nullptr || !(to >= from) || !std::isfinite (from) || !std::isfinite (to))
        return spanned;
    const auto first = shared.barOf (from);
    const auto last = std::max<int64_t> (shared.barOf (to), first);
    const auto count = (size_t) std::min<int64_t> (last - first + 1, (int64_t) maxBars / 2);
    evictIfFull (count);
    for (size_t i = 0; i < count; ++i)
        spanned.push_back (&fetch (first + (int64_t) i));
    return spanned;
}

ScoreEngraving::Located ScoreEngraving::locate (size_t noteIndex)
{
    if (followed == nullptr || noteIndex >= followed->notes.size())
        return {};
    const auto& engraved = bar (shared.barOf (followed->notes[noteIndex].start));
    for (const auto& chord : engraved.chords)
        for (uint32_t k = 0; k < chord.headCount; ++k)
            if (engraved.head (chord, k).note == noteIndex)
                return { &engraved, &chord, &engraved.head (chord, k) };
    return { &engraved, nullptr, nullptr };
}
} // namespace mv::notation
