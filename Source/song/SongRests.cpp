/*
 * Turns the silences of one hand into rest marks. Notes become intervals, overlapping ones are
 * merged, and a cursor walks from the bar line before the first note to the one closing the last,
 * handing each silence to RestWriter. The writer cuts a silence at the bar lines and each piece
 * into rests on the sixteenth grid, appending to a vector it only references. A false result means
 * that vector is full and travels up through every level.
 */
#include "SongRests.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
constexpr double tolerance = 0.000001;
constexpr double gridTolerance = 0.001;
constexpr double longestGap = 80000.0;
constexpr double farAway = 1000000000.0;

struct Interval
{
    double start, end;
};

class RestWriter
{
public:
    RestWriter (std::vector<RestMark>& output, int handToUse, double barLength, int voiceToUse)
        : rests (output)
        , hand (handToUse)
        , voice (voiceToUse)
        , bar (barLength)
    {
    }

    /** Fills from `from` to `to` bar by bar. False once the output has overflowed. */
    bool fillGap (double from, double to)
    {
        for (auto k = from; k < to - tolerance;)
        {
            // The tolerance puts a position a rounding error below a bar line into the next bar,
            // so no sliver piece arises. With bars of 4, a gap from 3 to 9 becomes 3-4, 4-8 and
            // 8-9.
            const auto barStart = std::floor ((k + tolerance) / bar) * bar;
            const auto end = std::min (barStart + bar, to);
            if (!fillPiece (k, end, barStart))
                return false;
            k = end;
        }
        return true;
    }

private:
    std::vector<RestMark>& rests;
    const int hand, voice;
    const double bar;

    bool add (double beat, double length, int kind)
    {
        if (rests.size() >= maxRestMarks)
            return false;
        rests.push_back ({ beat, length, hand, kind, voice });
        return true;
    }

    // Takes sixteenths, so 0.08 allows an onset to stray 0.02 beats from the grid.
    static bool nearWhole (double x) { return std::abs (x - std::round (x)) <= 0.08; }

    bool fillPiece (double k, double m, double barStart)
    {
        // Tested before the grid, so a whole empty bar gets one mark of the bar's own length, in
        // 3/4 as in 4/4.
        if (k - barStart < gridTolerance && barStart + bar - m < gridTolerance)
            return add (barStart, bar, RestMark::wholeBar);

        const auto from16 = (k - barStart) * 4.0;
        const auto to16 = (m - barStart) * 4.0;
        // One stray end drops the whole piece: a gap starting at 1/3 beat gives 1.33 sixteenths.
        // Returning true lets the following bars still be filled.
        if (!nearWhole (from16) || !nearWhole (to16))
            return true; // off the sixteenth grid: nothing drawn

        // From here positions are beats within the bar, snapped to quarters of a beat. A piece
        // from 1.5 to 4 gives an eighth at 1.5, then a half at 2.
        auto t = std::round (from16) / 4.0;
        const auto v = std::round (to16) / 4.0;

        while (t < v - gridTolerance)
        {
            const bool onBeat = t - std::floor (t + gridTolerance) <= gridTolerance;
            if (onBeat && v - t >= 0.999)
            {
                const bool evenBeat = ((long long) std::llround (t)) % 2 == 0;
                // Halves start only on even beats of the bar: a gap from 1 to 4 is a quarter at 1,
                // then a half at 2.
                if (v - t >= 1.999 && evenBeat)
                {
                    if (!add (barStart + t, 2.0, RestMark::half))
                        return false;
                    t += 2.0;
                }
                else
                {
                    if (!add (barStart + t, 1.0, RestMark::quarter))
                        return false;
                    t += 1.0;
                }
                continue;
            }

            // Off the beat, or with less than a beat left, fill only up to the next beat, so that
            // longer rests can resume there. From 0.25 this writes a sixteenth, then an eighth at
            // 0.5.
            const auto beatEnd = std::min (std::floor (t + gridTolerance) + 1.0, v);
            for (auto p = t; p < beatEnd - gridTolerance;)
            {
                const bool onEighth = std::abs (p - std::round (p * 2.0) / 2.0) <= gridTolerance;
                if (onEighth && p + 0.5 <= beatEnd + gridTolerance)
                {
                    if (!add (barStart + p, 0.5, RestMark::eighth))
                        return false;
                    p += 0.5;
                }
                else
                {
                    if (!add (barStart + p, 0.25, RestMark::sixteenth))
                        return false;
                    p += 0.25;
                }
            }
            t = beatEnd;
        }
        return true;
    }
};
} // namespace

std::vector<RestMark> restsForHand (const Song& song, int hand)
{
    std::vector<Interval> intervals;
    for (const auto& n : song.notes)
    {
        const auto end = n.start + n.length;
        // A NaN length fails the comparison too, so the sort below never meets an unordered value.
        if (n.hand == hand && n.length > 0.0 && std::isfinite (n.start) && std::isfinite (end))
            intervals.push_back ({ n.start, end });
    }
    if (intervals.empty())
        return {};

    std::sort (intervals.begin(), intervals.end(),
               [] (const Interval& a, const Interval& b)
               { return a.start != b.start ? a.start < b.start : a.end < b.end; });

    std::vector<Interval> merged{ intervals.front() };
    for (size_t i = 1; i < intervals.size(); ++i)
    {
        if (intervals[i].start > merged.back().end + tolerance)
            merged.push_back (intervals[i]);
        else
            merged.back().end = std::max (merged.back().end, intervals[i].end);
    }

    const auto bar = song.beatsPerBar();
    const auto firstStart = merged.front().start;
    const auto lastEnd = merged.back().end;
    // Written negated so that NaN would also be refused.
    if (!(firstStart > -farAway) || !(lastEnd < farAway))
        return {};

    auto cursor = std::floor ((firstStart + tolerance) / bar) * bar;
    // Subtracting the tolerance keeps a last note ending exactly on a bar line from opening
    // another bar: with bars of 4, an end at 8 closes at 8, an end at 9 at 12.
    const auto closingEnd = (std::floor ((lastEnd - tolerance) / bar) + 1.0) * bar;

    // A damaged song with an enormous gap would otherwise make its views lay out rests forever.
    auto largestEnd = cursor;
    for (const auto& interval : merged)
    {
        if (interval.start - largestEnd > longestGap)
            return {};
        largestEnd = std::max (largestEnd, interval.end);
    }

    std::vector<RestMark> rests;
    RestWriter writer (rests, hand, bar, 0);
    for (const auto& interval : merged)
    {
        // On overflow the partial list is discarded, unlike in appendRests(), where marks already
        // appended stay in the caller's vector.
        if (interval.start > cursor + tolerance && !writer.fillGap (cursor, interval.start))
            return {};
        cursor = std::max (cursor, interval.end);
    }
    if (closingEnd > cursor + tolerance && !writer.fillGap (cursor, closingEnd))
        return {};

    return rests;
}

bool appendRests (std::vector<RestMark>& out, double from, double to, double barLength, int hand, int voice)
{
    // Unusable input counts as nothing to fill, not as overflow, hence true. The negated test also
    // catches a NaN bar length.
    if (!(barLength > 0.0) || !std::isfinite (from) || !std::isfinite (to))
        return true;
    RestWriter writer (out, hand, barLength, voice);
    return writer.fillGap (from, to);
}
} // namespace mv
