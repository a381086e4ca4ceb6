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
        std::vector<double> onsets;
        auto rest = facts.rests.begin();
        const auto add = [&] (double beat)
        {
            if (onsets.empty() || beat > onsets.back() + sameOnset)
                onsets.push_back (beat);
        };
        for (const auto& note : song.notes)
        {
            if (staffOfHand (note.hand) != staff)
                continue;
            for (; rest != facts.rests.end() && rest->beat < note.start; ++rest)
                if (staffOfHand (rest->hand) == staff)
                    add (rest->beat);
            add (note.start);
        }
        for (; rest != facts.rests.end(); ++rest)
            if (staffOfHand (rest->hand) == staff)
                add (rest->beat);

        for (size_t i = 0; i + 1 < onsets.size(); ++i)
        {
            const auto bar = facts.barOf (onsets[i]);
            if (bar < 0 || bar >= (int64_t) needs.size())
                continue;
            const double gap = std::max (onsets[i + 1] - onsets[i], shortestGap);
            auto& need = needs[(size_t) bar];
            need = std::max (need, (float) (size::shortestGapRoom / gap));
        }
    }
    return needs;
}

float neededStepsPerBeat (const EngravingFacts& facts, double from, double to)
{
    float need = size::narrowestBeat;
    const auto first = std::max<int64_t> (facts.barOf (from), 0);
    const auto last = std::min (facts.barOf (to), first + mostBarsLookedAt);
    for (auto bar = first; bar <= last && bar < (int64_t) facts.barNeeds.size(); ++bar)
        need = std::max (need, facts.barNeeds[(size_t) bar]);
    return need;
}
} // namespace mv::notation
