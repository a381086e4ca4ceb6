#include "ScoreSpacing.h"

#include <algorithm>
#include <cmath>

namespace mv::notation
{
namespace
{
constexpr double sameOnset = 1.0 / 32.0;
constexpr double shortestGap = 1.0 / 8.0;
// Bars looked at for one window at most: a window never shows more.
constexpr int64_t mostBarsLookedAt = 4096;
// Room of one more column of accidentals, and the most columns counted.
constexpr float accidentalColumn = 2.4f;
constexpr int mostExtraColumns = 3;

/** True when the note may be written with an accidental: a black key (spelled one by one) or a
    pitch outside the key's scale. */
bool mayCarryAccidental (int pitch, int keyFifths)
{
    const int pc = ((pitch % 12) + 12) % 12;
    if (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10)
        return true;
    for (int k = keyFifths - 1; k <= keyFifths + 5; ++k)
        if (((7 * k) % 12 + 12) % 12 == pc)
            return false;
    return true;
}

struct Onset
{
    double beat;
    int marked; ///< its notes that may carry an accidental
};
} // namespace

std::vector<float> barSpacingNeeds (const Song& song, const EngravingFacts& facts)
{
    double end = 0.0;
    for (const auto& note : song.notes)
        end = std::max (end, note.start + note.length);
    const auto bars = std::max<int64_t> (facts.barOf (end) + 1, 1);
    std::vector<float> needs ((size_t) std::min<int64_t> (bars, 1 << 22), size::narrowestBeat);

    for (int staff = 0; staff < staffCount; ++staff)
    {
        std::vector<Onset> onsets;
        auto rest = facts.rests.begin();
        const auto add = [&] (double beat, bool marked)
        {
            if (onsets.empty() || beat > onsets.back().beat + sameOnset)
                onsets.push_back ({ beat, 0 });
            onsets.back().marked += marked ? 1 : 0;
        };
        for (const auto& note : song.notes)
        {
            if (staffOfHand (note.hand) != staff)
                continue;
            for (; rest != facts.rests.end() && rest->beat < note.start; ++rest)
                if (staffOfHand (rest->hand) == staff)
                    add (rest->beat, false);
            add (note.start, mayCarryAccidental (note.pitch, facts.keyFifths));
        }
        for (; rest != facts.rests.end(); ++rest)
            if (staffOfHand (rest->hand) == staff)
                add (rest->beat, false);

        for (size_t i = 0; i + 1 < onsets.size(); ++i)
        {
            const auto bar = facts.barOf (onsets[i].beat);
            if (bar < 0 || bar >= (int64_t) needs.size())
                continue;
            const double gap = std::max (onsets[i + 1].beat - onsets[i].beat, shortestGap);
            // Accidentals of a chord stack in columns to the left of its heads, into the gap.
            const int extraColumns = std::clamp (onsets[i + 1].marked - 1, 0, mostExtraColumns);
            auto& need = needs[(size_t) bar];
            need = std::max (
                need, (float) ((size::shortestGapRoom + accidentalColumn * (float) extraColumns) / gap));
        }
    }
    return needs;
}

namespace
{
struct RawOnset
{
    double beat;
    bool marked;
};

/** The onsets of one staff from `lo` to before `hi`, as barSpacingNeeds meets them (its notes
    and rests by beat, a note before a rest at the same beat), each before any merging. */
void rawOnsets (const Song& song, const EngravingFacts& facts, int staff, double lo, double hi,
                std::vector<RawOnset>& out)
{
    out.clear();
    const auto& notes = song.notes;
    const auto& rests = facts.rests;
    auto note = std::lower_bound (notes.begin(), notes.end(), lo,
                                  [] (const SongNote& n, double b) { return n.start < b; });
    auto rest = std::lower_bound (rests.begin(), rests.end(), lo,
                                  [] (const RestMark& r, double b) { return r.beat < b; });
    for (;;)
    {
        while (note != notes.end() && staffOfHand (note->hand) != staff)
            ++note;
        while (rest != rests.end() && staffOfHand (rest->hand) != staff)
            ++rest;
        const bool noteNext = note != notes.end() && note->start < hi;
        const bool restNext = rest != rests.end() && rest->beat < hi;
        if (!noteNext && !restNext)
            return;
        if (restNext && (!noteNext || rest->beat < note->start))
            out.push_back ({ (rest++)->beat, false });
        else
        {
            out.push_back ({ note->start, mayCarryAccidental (note->pitch, facts.keyFifths) });
            ++note;
        }
    }
}

/** An onset that starts a column whatever came before it: the first, or one further than the
    merging distance from the onset before it. */
bool surelyKept (const std::vector<RawOnset>& raw, size_t i)
{
    return i == 0 || raw[i].beat > raw[i - 1].beat + sameOnset;
}
} // namespace

bool updateBarSpacingNeeds (const Song& song, const EngravingFacts& facts, double from, double to,
                            std::vector<float>& needs, std::vector<BarSpan>& changed)
{
    if (needs.empty() || !std::isfinite (from) || !std::isfinite (to))
        return false;
    const double bar = facts.barLength;
    const double songEnd = (double) needs.size() * bar + 1.0;
    const auto lastBar = (int64_t) needs.size() - 1;
    // The pedal staff has neither notes nor rests in a song without pedal notes.
    const int staves = facts.pedal ? staffCount : staffCount - 1;
    std::vector<RawOnset> raw;

    // Before `from` and after `to` the onsets are as they were, and so are the columns they
    // make from the first onset surely kept on either side: only the bars from the one before
    // the change's first column to the one after its last can need another room.
    int64_t first = lastBar, last = 0;
    for (int staff = 0; staff < staves; ++staff)
    {
        int64_t before = -1, after = -1;
        for (double reach = 2.0 * bar;; reach *= 2.0)
        {
            const double lo = from - reach, hi = to + reach;
            rawOnsets (song, facts, staff, lo, hi, raw);
            for (size_t i = raw.size(); i-- > 0 && before < 0;)
                if (raw[i].beat < from - 2.0 * sameOnset && surelyKept (raw, i) && (i > 0 || lo < -songEnd))
                    before = facts.barOf (raw[i].beat);
            for (size_t i = 1; i < raw.size() && after < 0; ++i)
                if (raw[i].beat > to + 2.0 * sameOnset && surelyKept (raw, i))
                    after = facts.barOf (raw[i].beat);
            if (lo < -songEnd && before < 0)
                before = std::max<int64_t> (facts.barOf (from) - 1, 0);
            if (hi > songEnd && after < 0)
                after = lastBar;
            if (before >= 0 && after >= 0)
                break;
        }
        first = std::min (first, before);
        last = std::max (last, after);
    }
    first = std::clamp<int64_t> (first, 0, lastBar);
    last = std::clamp<int64_t> (last, first, lastBar);

    // Those bars taken anew, each staff's columns followed from one surely kept before the
    // first bar to one past the last.
    std::vector<float> fresh ((size_t) (last - first + 1), size::narrowestBeat);
    const double start = (double) first * bar - 1.0e-3 * bar, end = (double) (last + 1) * bar;
    for (int staff = 0; staff < staves; ++staff)
    {
        for (double reach = 2.0 * bar;; reach *= 2.0)
        {
            const double lo = start - reach, hi = end + reach;
            rawOnsets (song, facts, staff, lo, hi, raw);
            size_t begin = raw.size();
            for (size_t i = raw.size(); i-- > 0;)
                if (raw[i].beat < start && surelyKept (raw, i) && (i > 0 || lo < -songEnd))
                {
                    begin = i;
                    break;
                }
            if (begin == raw.size() && lo < -songEnd)
                begin = 0;
            if (begin == raw.size() && !(lo < -songEnd))
                continue;

            std::vector<Onset> onsets;
            for (size_t i = begin; i < raw.size(); ++i)
            {
                if (onsets.empty() || raw[i].beat > onsets.back().beat + sameOnset)
                    onsets.push_back ({ raw[i].beat, 0 });
                onsets.back().marked += raw[i].marked ? 1 : 0;
            }
            // Whole when a column past the last bar was met (and the next onset was seen, so
            // that its merging is known), or when the staff ends within reach.
            const bool whole =
                hi > songEnd || (onsets.size() >= 2 && facts.barOf (onsets[onsets.size() - 2].beat) > last);
            if (!whole)
                continue;
            for (size_t i = 0; i + 1 < onsets.size(); ++i)
            {
                const auto b = facts.barOf (onsets[i].beat);
                if (b < first || b > last)
                    continue;
                const double gap = std::max (onsets[i + 1].beat - onsets[i].beat, shortestGap);
                const int extraColumns = std::clamp (onsets[i + 1].marked - 1, 0, mostExtraColumns);
                auto& need = fresh[(size_t) (b - first)];
                need = std::max (
                    need, (float) ((size::shortestGapRoom + accidentalColumn * (float) extraColumns) / gap));
            }
            break;
        }
    }
    for (auto b = first; b <= last; ++b)
    {
        auto& need = needs[(size_t) b];
        if (need == fresh[(size_t) (b - first)])
            continue;
        need = fresh[(size_t) (b - first)];
        if (!changed.empty() && changed.back().last + 1 == b)
            ++changed.back().last;
        else
            changed.push_back ({ b, b });
    }
    return true;
}

float neededStepsPerBeat (const EngravingFacts& facts, double from, double to)
{
    float need = size::narrowestBeat;
    const auto first = std::max<int64_t> (facts.barOf (from), 0);
    auto last = facts.barOf (to);
    if (last > first && (double) last * facts.barLength >= to - 1e-9)
        --last; // a bar that starts where the span ends is not in it
    last = std::min (last, first + mostBarsLookedAt);
    for (auto bar = first; bar <= last && bar < (int64_t) facts.barNeeds.size(); ++bar)
        need = std::max (need, facts.barNeeds[(size_t) bar]);
    return need;
}
} // namespace mv::notation
