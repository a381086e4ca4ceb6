// Judging an improvised take against its frame: a category per note, the frame's rules, a score.
//
// The take holds what the learner played (thousands of notes at most) while the frame may be
// 80,000 beats long with a rhythm of very short values, so nothing here walks the frame beat by
// beat or expected onset by expected onset unless it must: onsets near a note are found by
// arithmetic on the pattern, notes near a beat by binary search in the sorted take.

#include "Frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mv
{
namespace
{
// Slack for comparing beats, so that rounding in sums and products does not push a value over a
// limit.
constexpr double eps = 1e-9;

/** The onsets of a take that sound together (starts within 0.05 beat of the group's first). */
struct OnsetGroup
{
    double start = 0.0;
    size_t first = 0, end = 0; ///< take indices [first, end)
};

// Needs the take sorted by start. Distance is measured from the group's first note, not the
// previous one: starts at 0, 0.04 and 0.08 make two groups, because 0.08 is too far from 0.
std::vector<OnsetGroup> onsetGroupsOf (const std::vector<ImproFrame::TakeNote>& take)
{
    std::vector<OnsetGroup> groups;
    for (size_t i = 0; i < take.size(); ++i)
    {
        if (!groups.empty() && take[i].start <= groups.back().start + 0.05 + eps)
            groups.back().end = i + 1;
        else
            groups.push_back ({ take[i].start, i, i + 1 });
    }
    return groups;
}

/** The target rhythm repeated from beat 0 over the frame. */
class ExpectedOnsets
{
public:
    ExpectedOnsets (const ImproFrame& frame, double frameLength)
        : pattern (frame.rhythm)
        , length (frame.rhythmLength)
        , limit (frameLength - eps)
    {
        // Starting from the pattern length gives a single-onset pattern its repetition distance as
        // the gap.
        double smallest = length;
        for (size_t i = 1; i < pattern.size(); ++i)
            smallest = std::min (smallest, pattern[i] - pattern[i - 1]);
        // At 40 percent of the gap, the windows of two neighbouring onsets in the pattern cannot
        // overlap. A gap of 0.5 gives 0.2, a gap of 1 is capped at 0.25.
        tolerance = std::min (0.4 * smallest, 0.25);
    }

    bool exists() const { return !pattern.empty() && length > 0.0; }

    double tolerance = 0.0;

    /** Calls fn with every expected onset from lo to hi inclusive, in ascending order. */
    template <typename Fn>
    void forEachBetween (double lo, double hi, Fn&& fn) const
    {
        if (!exists() || hi < lo)
            return;

        // Jumps close to lo instead of walking from beat 0. The last onset is used because a
        // repetition that began before lo may still reach it, and one more repetition is taken as
        // a margin for rounding. With onsets 0, 1 and 2.5, length 4 and lo 9, 6.5 / 4 rounds down
        // to 1, so the walk starts at repetition 0.
        const double firstRepetition = std::max (0.0, std::floor ((lo - pattern.back()) / length) - 1.0);
        for (double k = firstRepetition; k * length <= hi && k * length < limit; k += 1.0)
        {
            const double repetitionStart = k * length;
            for (double onset : pattern)
            {
                const double beat = repetitionStart + onset;
                // Leaving the loop here relies on the pattern being in ascending order.
                if (beat >= limit || beat > hi)
                    break;
                if (beat >= lo)
                    fn (beat);
            }
        }
    }

    bool anyNear (double beat) const
    {
        bool found = false;
        forEachBetween (beat - tolerance - eps, beat + tolerance + eps, [&] (double) { found = true; });
        return found;
    }

    int count() const
    {
        if (!exists())
            return 0;
        long long total = 0;
        // A repetition that fits entirely adds the pattern size; one cut by the frame's end is
        // counted by binary search. Onsets 0, 1 and 2.5 with length 4 in a 10-beat frame give 3 +
        // 3 + 2 = 8.
        for (double k = 0.0; k * length < limit; k += 1.0)
        {
            const double repetitionStart = k * length;
            if (repetitionStart + pattern.back() < limit)
                total += (long long) pattern.size();
            else
                total += std::lower_bound (pattern.begin(), pattern.end(), limit - repetitionStart)
                         - pattern.begin();
        }
        return (int) std::min (total, (long long) std::numeric_limits<int>::max());
    }

private:
    // Refers to the frame's own rhythm, so the frame must outlive this object and keep its rhythm
    // unchanged.
    const std::vector<double>& pattern;
    double length = 0.0, limit = 0.0;
};

/** Rounds half away from zero, forgiving the last bits of a product such as 0.71 x 100. */
int roundedPercent (double fraction)
{
    const double scaled = fraction * 100.0;
    return (int) std::round (scaled + (scaled >= 0.0 ? eps : -eps));
}
} // namespace

// Writes a category into each note of the take, then tests the rules the frame has switched on,
// and last combines both into a percentage. The take must be sorted by start, because grouping and
// the binary searches depend on it.
ImproFrame::Assessment ImproFrame::assessTake (double upTo)
{
    Assessment result;
    result.noteCount = (int) take.size();
    // The rules below read the first note and the last group, and the note score divides by the
    // note count, so an empty take has to leave here.
    if (take.empty())
        return result;

    const double frameLength = lengthInBeats();
    // A negative upTo means the whole frame. The value serves only the rest rule; the other rules
    // judge against the full frame.
    const double end = upTo < 0.0 ? frameLength : std::min (upTo, frameLength);
    const auto groups = onsetGroupsOf (take);
    const ExpectedOnsets expected (*this, frameLength);

    //==============================================================================
    for (size_t i = 0; i < take.size(); ++i)
    {
        auto& note = take[i];
        if (allowsNote (note.pitch, note.start))
        {
            const bool offRhythm = expected.exists() && !expected.anyNear (note.start);
            // An allowed note fits fully only when it is on the grid and, if there is a target
            // rhythm, near one of its onsets.
            note.category = !isOnGrid (note.start) || offRhythm ? fitsOffGrid : fits;
            ++(note.category == fits ? result.fitting : result.offGrid);
            continue;
        }

        // A passing note is shorter than half a beat and leads by at most two semitones to a next
        // note that is allowed. The last note has no successor and so cannot be one, nor can a
        // note with negative length, which counts as still sounding.
        const bool isPassing = passing && note.length >= 0.0 && note.length < 0.5 && i + 1 < take.size()
                               && std::abs (take[i + 1].pitch - note.pitch) <= 2
                               && allowsNote (take[i + 1].pitch, take[i + 1].start);
        note.category = isPassing ? passingNote : outsideNote;
        ++(isPassing ? result.passingNotes : result.outside);
    }

    // Of 10 notes, 6 fitting, 2 off the grid, 1 passing and 1 outside give (6 + 0.5 x 3) / 10 =
    // 0.75.
    const double noteScore =
        (result.fitting + 0.5 * (result.offGrid + result.passingNotes)) / (double) result.noteCount;

    //==============================================================================
    if (endOn >= 0)
    {
        // If the take ends in a chord, any one of its notes may supply the required pitch class,
        // in any octave.
        const auto& last = groups.back();
        bool met = false;
        for (size_t i = last.first; i < last.end; ++i)
            met = met || take[i].pitch % 12 == endOn;
        result.endOnTested = true;
        result.endOnMet = met;
        result.rules.push_back ({ "endOn", met });
    }

    if (maxRest > 0.0)
    {
        // The reach is the latest point at which a note has sounded so far. It begins at the first
        // note, so silence before that is not counted as a rest.
        double reach = take.front().start;
        double longest = 0.0;
        for (const auto& note : take)
        {
            longest = std::max (longest, note.start - reach);
            // The maximum keeps a long note's end when shorter ones begin and end beneath it.
            reach = std::max (reach, note.length < 0.0 ? end : note.start + note.length);
        }
        // The silence after the last note counts too. One-beat notes at 0 and 3 with end 8 leave
        // rests of 2 and 4, so the longest is 4.
        longest = std::max (longest, end - reach);

        result.longestRest = longest;
        result.maxRestTested = true;
        result.maxRestMet = longest <= maxRest + eps;
        result.rules.push_back ({ "maxRest", result.maxRestMet });
    }

    if (maxNotes > 0)
    {
        // Groups come in time order, so the groups of one beat are neighbours.
        const double lastBeat = std::max (0.0, frameLength - 1.0);
        int most = 0, run = 0;
        // No beat is negative, so the first group starts a new run.
        double runBeat = -1.0;
        for (const auto& group : groups)
        {
            // Groups before the frame or past its end are counted with its first or last beat.
            const double beat = std::clamp (std::floor (group.start), 0.0, lastBeat);
            run = beat == runBeat ? run + 1 : 1;
            runBeat = beat;
            most = std::max (most, run);
        }
        result.mostOnsetsPerBeat = most;
        result.rules.push_back ({ "maxNotes", most <= maxNotes });
    }

    // Just under half a grid step, at most a quarter beat, so a note midway between two grid
    // positions is near neither. A grid of 0.25 gives 0.124999, a grid of 1 gives 0.25.
    const double nearness = grid > 0.0 && grid * 0.5 - 1e-6 < 0.25 ? grid * 0.5 - 1e-6 : 0.25;

    if (!chordOnBeat.empty())
    {
        // At least one listed beat must have a note near it; otherwise the rule fails even though
        // no wrong note was found.
        bool found = false, allChordTones = true;
        for (int bar = 0; bar < bars && allChordTones; ++bar)
        {
            for (int listed : chordOnBeat)
            {
                // Listed beats count from 1, bars here from 0: in a bar of 4, beat 3 of the third
                // bar is 8 + 3 - 1 = 10.
                const double beat = (double) bar * beatsPerBar + listed - 1;
                const auto* chord = chordAt (beat);
                if (chord == nullptr)
                    continue;

                const TakeNote* nearest = nullptr;
                double nearestDistance = 0.0;
                auto it = std::lower_bound (take.begin(), take.end(), beat - nearness - eps,
                                            [] (const TakeNote& n, double b) { return n.start < b; });
                for (; it != take.end() && it->start <= beat + nearness + eps; ++it)
                {
                    const double distance = std::abs (it->start - beat);
                    // At equal distance the lower pitch wins, so a chord struck together is judged
                    // by its lowest note.
                    if (nearest == nullptr || distance < nearestDistance - eps
                        || (distance <= nearestDistance + eps && it->pitch < nearest->pitch))
                    {
                        nearest = &*it;
                        nearestDistance = distance;
                    }
                }
                if (nearest == nullptr)
                    continue;

                found = true;
                if (std::find (chord->notes.begin(), chord->notes.end(), nearest->pitch % 12)
                    == chord->notes.end())
                {
                    // One wrong note settles the rule; the condition of the bar loop then ends the
                    // outer loop as well.
                    allChordTones = false;
                    break;
                }
            }
        }
        result.rules.push_back ({ "chordOnBeat", found && allChordTones });
    }

    if (motifFirst > 0)
    {
        const auto onsetsOfSpan = [&] (int first, int last)
        {
            const double spanStart = (double) (first - 1) * beatsPerBar;
            // Both edges lie a little early, so a note played slightly ahead of the first bar
            // belongs to the span and one slightly ahead of the bar after it does not. Such an
            // early onset gets a small negative position.
            const double from = spanStart - nearness, to = (double) last * beatsPerBar - nearness;
            std::vector<double> onsets;
            for (const auto& group : groups)
                if (group.start >= from && group.start < to)
                    onsets.push_back (group.start - spanStart);
            return onsets;
        };
        const auto motif = onsetsOfSpan (motifFirst, motifLast);
        const auto repeat = onsetsOfSpan (repeatFirst, repeatLast);

        // Only the rhythm is compared: both spans need the same number of onsets, and at least
        // one. Pitches play no part.
        bool passed = !motif.empty() && motif.size() == repeat.size();
        for (size_t i = 0; passed && i < motif.size(); ++i)
            passed = std::abs (motif[i] - repeat[i]) <= nearness + eps;
        result.rules.push_back ({ "repeatMotif", passed });
    }

    if (contrast > 0)
    {
        double sums[2]{};
        int counts[2]{};
        for (const auto& note : take)
        {
            // A note exactly in the middle belongs to the second half.
            const int half = note.start < frameLength / 2.0 ? 0 : 1;
            sums[half] += note.velocity * 127.0;
            ++counts[half];
        }
        bool passed = false;
        // With no note in one half there is no average to compare, and the rule fails.
        if (counts[0] > 0 && counts[1] > 0)
        {
            // Either half may be the louder one: averages of 80 and 60 give 20, which meets a
            // contrast of 20.
            result.contrastValue = std::abs (sums[1] / counts[1] - sums[0] / counts[0]);
            passed = result.contrastValue + eps >= contrast;
        }
        result.rules.push_back ({ "contrast", passed });
    }

    if (expected.exists())
    {
        // Only expected onsets within reach of some group can match anything; the others are
        // counted but need not be visited.
        std::vector<double> candidates;
        for (const auto& group : groups)
            expected.forEachBetween (group.start - expected.tolerance - eps,
                                     group.start + expected.tolerance + eps,
                                     [&] (double beat) { candidates.push_back (beat); });
        // Neighbouring groups can reach the same onset. It is computed the same way each time, so
        // the copies are exactly equal and adjacent after sorting, and would otherwise be matched
        // twice.
        std::sort (candidates.begin(), candidates.end());
        candidates.erase (std::unique (candidates.begin(), candidates.end()), candidates.end());

        // Each group can satisfy one expected onset only.
        std::vector<bool> matched (groups.size(), false);
        int matches = 0;
        for (double beat : candidates)
        {
            auto it = std::lower_bound (groups.begin(), groups.end(), beat - expected.tolerance - eps,
                                        [] (const OnsetGroup& g, double b) { return g.start < b; });
            std::ptrdiff_t best = -1;
            double bestDistance = 0.0;
            for (; it != groups.end() && it->start <= beat + expected.tolerance + eps; ++it)
            {
                const auto index = it - groups.begin();
                const double distance = std::abs (it->start - beat);
                // Takes the nearest group still free; at equal distance the earlier one is kept.
                if (!matched[(size_t) index] && (best < 0 || distance < bestDistance - eps))
                {
                    best = index;
                    bestDistance = distance;
                }
            }
            if (best >= 0)
            {
                matched[(size_t) best] = true;
                ++matches;
            }
        }

        result.rhythmExpected = expected.count();
        result.rhythmMatched = matches;
        // Never negative, because every match uses up a different group. With 8 onsets expected
        // and 9 groups played, 8 matches leave 1 extra, and the rule fails.
        result.rhythmExtra = (int) groups.size() - matches;
        result.rules.push_back ({ "rhythm", matches == result.rhythmExpected && result.rhythmExtra == 0 });
    }

    //==============================================================================
    if (result.rules.empty())
    {
        result.percent = roundedPercent (noteScore);
    }
    else
    {
        const auto passed =
            std::count_if (result.rules.begin(), result.rules.end(), [] (const auto& r) { return r.passed; });
        // Rules carry 30 percent and notes 70. Two of three rules passed with a note score of 0.75
        // give 0.2 + 0.525 = 0.725, which rounds to 73.
        result.percent =
            roundedPercent ((double) passed * 0.3 / (double) result.rules.size() + noteScore * 0.7);
    }
    return result;
}
} // namespace mv
