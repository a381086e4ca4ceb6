/*
 * Engraves bars on demand and carries them over from one revision of a song to the next. follow()
 * must come first: it compares the new notes with its own copy of the last ones, then either drops
 * the bars that updateFacts reports or clears everything. The other calls find or make a bar
 * through fetch(), whose rising use count tells evictIfFull() what to drop. Spacings sit in their
 * own map and outlast an evicted bar.
 */
#include "ScoreEngraving.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    const bool sameFrame = key && key->keyFifths == wanted.keyFifths && key->barLength == wanted.barLength
                           && key->numerator == wanted.numerator && key->denominator == wanted.denominator;
    const bool sameNotes = sameFrame && source == &song && key->revision == revision
                           && key->notes == wanted.notes && key->count == wanted.count;
    source = &song;
    if (sameNotes && key->options == options)
        return;
    ++changes;
    if (!sameNotes)
    {
        // The page prints a note held while the other hand strikes its key whole; the notes
        // keep their places, so a note's index is the same in both.
        asWritten = songAsWritten (song);
        // Points into asWritten or at the caller's song, so it is set again after each assignment
        // to asWritten.
        followed = asWritten ? &*asWritten : &song;
        if (!(sameFrame && followEdit (*followed)))
            startAfresh (*followed);
    }
    // The facts are gathered from the song alone and stay valid under other options; what was
    // drawn from them does not.
    if (key && key->options != options)
    {
        bars.clear();
        spacings.clear();
        barChanges.clear();
        allChangedAt = changes;
    }
    key = wanted;
}

void ScoreEngraving::startAfresh (const Song& song)
{
    shared = gatherFacts (song);
    notes = song.notes;
    engravedCount = 0;
    bars.clear();
    spacings.clear();
    barChanges.clear();
    allChangedAt = changes;
}

bool ScoreEngraving::followEdit (const Song& song)
{
    // The notes that differ lie between what the two states share at their start and at their
    // end; every other note is as it was, though those after the change may have moved index.
    const auto& now = song.notes;
    const size_t common = std::min (now.size(), notes.size());
    size_t head = 0;
    while (head < common && now[head] == notes[head])
        ++head;
    // Stopping at common - head keeps the tail from counting a note of the head twice: A A
    // becoming A A A gives head 2 and tail 0, so the third note is the change.
    size_t tail = 0;
    while (tail < common - head && now[now.size() - 1 - tail] == notes[notes.size() - 1 - tail])
        ++tail;
    if (head + tail == now.size() && now.size() == notes.size())
        return true; // a revision without a change of notes

    double from = std::numeric_limits<double>::infinity(), to = -from;
    const auto reach = [&] (const SongNote& note)
    {
        from = std::min (from, note.start);
        to = std::max (to, std::max (note.start, note.start + note.length));
    };
    // Old and new notes both count: one moved from bar 2 to bar 9 alters both places.
    for (size_t i = head; i < notes.size() - tail; ++i)
        reach (notes[i]);
    for (size_t i = head; i < now.size() - tail; ++i)
        reach (now[i]);

    std::vector<BarSpan> changed;
    if (!updateFacts (shared, song, from, to, changed))
        return false;

    for (const auto& span : changed)
        for (auto index = span.first; index <= span.last; ++index)
        {
            bars.erase (index);
            spacings.erase (index);
            if (index >= 0)
            {
                // Bars skipped over by the growth get allChangedAt, the answer changedAt() gave
                // for them before.
                if ((size_t) index >= barChanges.size())
                    barChanges.resize ((size_t) index + 1, allChangedAt);
                barChanges[(size_t) index] = changes;
            }
        }

    // The bars kept hold only notes outside the change; those after it moved by the count of
    // notes added or removed.
    const auto moved = (std::int64_t) now.size() - (std::int64_t) notes.size();
    if (moved != 0)
        for (auto& [index, kept] : bars)
            for (auto& engraved : kept.bar->heads)
                if (engraved.note >= head)
                    engraved.note = (uint32_t) ((std::int64_t) engraved.note + moved);

    // Comes after the shift of indices above, which needs the old count of notes.
    notes.erase (notes.begin() + (std::ptrdiff_t) head, notes.end() - (std::ptrdiff_t) tail);
    notes.insert (notes.begin() + (std::ptrdiff_t) head, now.begin() + (std::ptrdiff_t) head,
                  now.end() - (std::ptrdiff_t) tail);
    return true;
}

std::uint64_t ScoreEngraving::changedAt (int64_t index) const
{
    return index >= 0 && (size_t) index < barChanges.size() ? barChanges[(size_t) index] : allChangedAt;
}

// Frees evicted bars, so callers run it before fetching, with room for all they will hand out at
// once.
void ScoreEngraving::evictIfFull (size_t needed)
{
    if (bars.size() + needed <= maxBars)
        return;
    // Keep the most recently used half.
    std::vector<std::uint64_t> ages;
    ages.reserve (bars.size());
    for (const auto& [index, kept] : bars)
        ages.push_back (kept.lastUse);
    // Each use has its own stamp, so the median splits cleanly: stamps 1 to 6 give a cut of 4, and
    // 4, 5 and 6 stay.
    std::nth_element (ages.begin(), ages.begin() + (std::ptrdiff_t) (ages.size() / 2), ages.end());
    const auto cut = ages[ages.size() / 2];
    for (auto it = bars.begin(); it != bars.end();)
        it = it->second.lastUse < cut ? bars.erase (it) : std::next (it);
}

const EngravedBar& ScoreEngraving::fetch (int64_t index)
{
    // This insertion may rehash the map, but each bar lives behind its own pointer, so those
    // span() has already collected stay valid.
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
    // A miss goes through bar(), which may evict, so bar pointers obtained earlier may not survive
    // this call.
    return spacings.emplace (index, barSpacing (bar (index))).first->second;
}

const std::vector<const EngravedBar*>& ScoreEngraving::span (double from, double to)
{
    spanned.clear();
    if (followed == nullptr || !(to >= from) || !std::isfinite (from) || !std::isfinite (to))
        return spanned;
    const auto first = shared.barOf (from);
    const auto last = std::max<int64_t> (shared.barOf (to), first);
    // Half of maxBars is what an eviction leaves free: at most 8192 bars stay and 8192 more fit. A
    // longer range is cut short at its end.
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
    // The note exists but no head in its starting bar carries its index, so callers must test
    // chord and head as well as bar.
    return { &engraved, nullptr, nullptr };
}
} // namespace mv::notation
