/*
 * Joins the short chords of one bar under beams, then gives each beam its slope, height and
 * segments. groupBeams collects chord indices per staff and voice and records each beam's chord
 * range and direction, turning the stems of its chords to match. shapeBeams finds a beam's chords
 * again through the beam index stored in each chord and fits a line to their outer heads.
 * engraveBar places the heads between the two passes, because head placement reads the stem
 * direction that groupBeams settles. Both passes change the same EngravedBar in place.
 */
#include "Beaming.h"

#include <algorithm>
#include <cmath>

namespace mv::notation
{
namespace
{
// In beats: how far a chord may start before or after the end of the previous one and still count
// as following it.
constexpr double contiguity = 1.0 / 64.0;
// In staff steps between the extreme heads: 7 for the octave and 3 for the fourth.
constexpr int widestShortGroup = 10;

bool beamable (const EngravedChord& chord) { return chord.hasStem && !chord.hollow && chord.beamLevels > 0; }

// Passes for exactly two chords, so a group already merged to four cannot be merged again.
bool plainEighths (const EngravedBar& bar, const std::vector<uint32_t>& group)
{
    return group.size() == 2
           && std::all_of (group.begin(), group.end(),
                           [&] (uint32_t c)
                           { return bar.chords[c].beamLevels == 1 && !bar.chords[c].dotted; });
}

/** Stems clear the heads by a full stem, and by more for a third beam. */
float shortestStem (int levels)
{
    // One or two levels fit the usual stem; a third adds one beamPitch.
    return size::stemLength + size::beamPitch * (float) std::max (0, levels - 2);
}
} // namespace

void groupBeams (EngravedBar& bar, const EngravingFacts& facts)
{
    const double unit = beamUnit (facts.timeNumerator, facts.timeDenominator);
    const bool halves = (facts.timeNumerator == 4 && facts.timeDenominator == 4)
                        || (facts.timeNumerator == 2 && facts.timeDenominator == 2);
    // The small addend keeps an onset that rounding left just under a boundary in the later unit:
    // with a unit of 1, an onset 0.9999999 into the bar falls in unit 1.
    const auto unitOf = [&] (double beat) { return (int64_t) std::floor ((beat - bar.start) / unit + 1e-6); };

    for (int staff = 0; staff < staffCount; ++staff)
        for (int voice = 0; voice <= 2; ++voice)
        {
            // Groups hold indices into bar.chords, because chords of other staves and voices may
            // lie between those of one voice.
            std::vector<std::vector<uint32_t>> groups;
            std::vector<uint32_t> current;
            const auto close = [&]
            {
                if (!current.empty())
                    groups.push_back (current);
                current.clear();
            };
            for (uint32_t c = 0; c < (uint32_t) bar.chords.size(); ++c)
            {
                const auto& chord = bar.chords[c];
                if (chord.staff != staff || chord.voice != voice)
                    continue;
                if (!beamable (chord))
                {
                    close();
                    continue;
                }
                if (!current.empty())
                {
                    const auto& last = bar.chords[current.back()];
                    // Rests are not chords, so they show up here as gaps: after a sixteenth ending
                    // at 0.25, a chord at 0.5 comes 0.25 beats late and starts a new group.
                    const bool follows = std::abs (chord.beat - (last.beat + last.length)) <= contiguity;
                    if (!follows || unitOf (chord.beat) != unitOf (last.beat))
                        close();
                }
                current.push_back (c);
            }
            close();

            // Eighths in 4/4 go by four within a half bar.
            if (halves)
                for (size_t g = 0; g + 1 < groups.size(); ++g)
                {
                    auto& a = groups[g];
                    auto& b = groups[g + 1];
                    const auto& lastOfA = bar.chords[a.back()];
                    const auto unitA = unitOf (bar.chords[a.front()].beat);
                    // An even unit starts a half bar, so units 0 and 1 or 2 and 3 may join; 1 and
                    // 2 may not, as their beam would cross the middle of the bar.
                    if (plainEighths (bar, a) && plainEighths (bar, b) && unitA % 2 == 0
                        && unitOf (bar.chords[b.front()].beat) == unitA + 1
                        && std::abs (bar.chords[b.front()].beat - (lastOfA.beat + lastOfA.length))
                               <= contiguity)
                    {
                        // Copied before the erase, which destroys b; a lies ahead of the erased
                        // element and stays valid.
                        a.insert (a.end(), b.begin(), b.end());
                        groups.erase (groups.begin() + (std::ptrdiff_t) g + 1);
                    }
                }

            for (const auto& group : groups)
            {
                if (group.size() < 2)
                    continue;
                int lowest = 1000, highest = -1000;
                for (const auto c : group)
                {
                    lowest = std::min (lowest, (int) bar.chords[c].lowest);
                    highest = std::max (highest, (int) bar.chords[c].highest);
                }
                // Two or three chords leaping further than an octave and a fourth (a stride
                // bass and its chord) read better on stems of their own than under one beam
                // that the far notes reach by long stems.
                if (group.size() <= 3 && highest - lowest > widestShortGroup)
                    continue;
                EngravedBeam beam;
                beam.firstChord = group.front();
                beam.lastChord = group.back();
                beam.firstBeat = bar.chords[group.front()].beat;
                beam.lastBeat = bar.chords[group.back()].beat;
                // When both extremes are equally far from the middle line, the stems go down.
                beam.up = voice == 1 || (voice == 0 && middleLine - lowest > highest - middleLine);
                for (const auto c : group)
                {
                    // This is the index the beam gets from the push_back below, so it has to be
                    // taken before that call.
                    bar.chords[c].beam = (int16_t) bar.beams.size();
                    bar.chords[c].stemUp = beam.up;
                }
                bar.beams.push_back (std::move (beam));
            }
        }
}

void shapeBeams (EngravedBar& bar)
{
    for (int16_t b = 0; b < (int16_t) bar.beams.size(); ++b)
    {
        auto& beam = bar.beams[(size_t) b];
        std::vector<uint32_t> group;
        // The range can also span chords of other staves and voices; the beam index sorts them
        // out.
        for (uint32_t c = beam.firstChord; c <= beam.lastChord; ++c)
            if (bar.chords[c].beam == b)
                group.push_back (c);

        const auto near = [&] (uint32_t c)
        { return (float) (beam.up ? bar.chords[c].highest : bar.chords[c].lowest); };
        // The chord with the most levels sets the stem length for the whole group.
        int levels = 1;
        for (const auto c : group)
            levels = std::max (levels, (int) bar.chords[c].beamLevels);

        const float first = near (group.front()), last = near (group.back());
        bool concave = false;
        for (size_t i = 1; i + 1 < group.size(); ++i)
            concave = concave
                      || (beam.up ? near (group[i]) > std::max (first, last)
                                  : near (group[i]) < std::min (first, last));
        // Two or three chords close together slope less than a long group.
        const float steepest = std::min (2.0f, 0.5f * (float) group.size());
        // Two chords whose near heads are 6 steps apart would rise 3, but a pair is held to 1;
        // groups of four or more may rise 2.
        const float rise = concave ? 0.0f : std::clamp ((last - first) * 0.5f, -steepest, steepest);

        // The line that keeps every stem at least a full stem long and reaching the middle line.
        const float stem = shortestStem (levels);
        // Starts beyond any real height, so the first chord replaces it.
        float offset = beam.up ? -1.0e9f : 1.0e9f;
        for (const auto c : group)
        {
            // Each chord's demand is carried back along the slope to the first stem: with a rise
            // of 2, a chord halfway that needs height 10 asks for 9 there. The most demanding
            // chord wins.
            const float fraction = beam.fractionOf (bar.chords[c].beat);
            if (beam.up)
                offset = std::max (offset, std::max (near (c) + stem, (float) middleLine) - rise * fraction);
            else
                offset = std::min (offset, std::min (near (c) - stem, (float) middleLine) - rise * fraction);
        }
        beam.firstPosition = offset;
        beam.lastPosition = offset + rise;

        for (const auto c : group)
        {
            auto& chord = bar.chords[c];
            // Beams replace the flags; the stem runs from the head farthest from the beam, through
            // the others, up or down to the line.
            chord.flags = 0;
            chord.stemFrom = beam.up ? chord.lowest : chord.highest;
            chord.stemTo = beam.positionAt (beam.fractionOf (chord.beat));
        }

        // The primary beam spans the group; each further level spans the runs of chords that
        // need it, a lone chord getting a stub.
        beam.segments.push_back ({ 1, group.front(), group.back(), 0 });
        for (int level = 2; level <= levels; ++level)
            for (size_t i = 0; i < group.size();)
            {
                if (bar.chords[group[i]].beamLevels < level)
                {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j + 1 < group.size() && bar.chords[group[j + 1]].beamLevels >= level)
                    ++j;
                // For a dotted eighth and a sixteenth, level 2 has a run of one chord at index 1,
                // which gets a stub pointing left.
                if (j > i)
                    beam.segments.push_back ({ (int8_t) level, group[i], group[j], 0 });
                else
                    beam.segments.push_back (
                        { (int8_t) level, group[i], group[i], (int8_t) (i == 0 ? 1 : -1) });
                i = j + 1;
            }
    }
}
} // namespace mv::notation
