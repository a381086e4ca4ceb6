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
