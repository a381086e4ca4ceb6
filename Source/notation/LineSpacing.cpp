#include "LineSpacing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace mv::notation
{
namespace
{
// Onsets of different staves this close stand in one column.
constexpr double sameColumn = 1.0 / 32.0;
// Durations shorter than a thirty-second are spaced as one.
constexpr double shortestSpaced = 1.0 / 8.0;
// The shortest's room, in steps, by its value (beats: a thirty-second to a whole note), as
// piano editions give it: 1.8 spaces for a sixteenth, 2.5 for an eighth, 3.6 for a quarter.
// Values between are interpolated on the logarithm of the duration.
constexpr float shortestRooms[] = { 3.0f, 3.6f, 5.0f, 7.2f, 9.2f, 11.2f };
// A bar is never narrower than this many steps plus so many a beat: a bar of two quarters or
// of one long note reads cramped at the rooms of its durations alone.
constexpr float leastBar = 18.0f, leastBarPerBeat = 3.0f;
// Never less than a head and some air.
constexpr float leastRoom = size::headWidth + 0.6f;
// Each doubling of a duration over the line's shortest adds this share of the shortest's room.
constexpr float growth = 0.6f;
// Air kept between the signs of neighbouring columns, and before a bar line.
constexpr float signAir = 0.6f, barLineAir = 1.0f;
// The last column's room reaches past the bar line by this much (the next bar's lead adds to it).
constexpr float roomPastBarLine = 1.0f;

float trailOf (const BarSpacing::Column& column, double shortest)
{
    return std::max (durationRoom (column.duration, shortest) - roomPastBarLine, column.right + barLineAir);
}

float gapOf (const BarSpacing::Column& column, const BarSpacing::Column& next, double shortest)
{
    return std::max (durationRoom (column.duration, shortest), column.right - next.left + signAir);
}
} // namespace

double BarSpacing::shortest() const
{
    double least = length;
    for (const auto& column : columns)
        least = std::min (least, column.duration);
    return std::max (least, shortestSpaced);
}

BarSpacing barSpacing (const EngravedBar& bar)
{
    BarSpacing spacing;
    spacing.start = bar.start;
    spacing.length = bar.length;
    spacing.lead = -bar.barLineX;
    spacing.top = bar.top;
    spacing.bottom = bar.bottom;
    const auto beyond = [&] (double from, double to, int8_t staff, const StepBox& box)
    {
        if (box.bottom < 0.0f || box.top > 8.0f)
            spacing.ink.push_back ({ from, to, staff, box });
    };
    auto& columns = spacing.columns;
    const auto at = [&] (double beat) -> BarSpacing::Column&
    {
        auto it = std::lower_bound (columns.begin(), columns.end(), beat - sameColumn,
                                    [] (const BarSpacing::Column& c, double b) { return c.beat < b; });
        if (it == columns.end() || it->beat > beat + sameColumn)
        {
            BarSpacing::Column column;
            column.beat = column.firstOnset = column.lastOnset = beat;
            column.right = 0.0f;
            it = columns.insert (it, column);
        }
        it->firstOnset = std::min (it->firstOnset, beat);
        it->lastOnset = std::max (it->lastOnset, beat);
        return *it;
    };
    for (const auto& chord : bar.chords)
        beyond (chord.beat, chord.beat, chord.staff, chord.extent);
    for (const auto& beam : bar.beams)
    {
        const auto& first = bar.chords[beam.firstChord];
        const auto& last = bar.chords[beam.lastChord];
        const float outer = beam.up ? std::max (beam.firstPosition, beam.lastPosition)
                                    : std::min (beam.firstPosition, beam.lastPosition);
        beyond (first.beat, last.beat, first.staff, { first.stemX, last.stemX, outer, outer });
    }
    for (const auto& rest : bar.rests)
    {
        const auto box = rest.box();
        if (rest.atBeat)
            beyond (rest.beat, rest.beat, rest.staff, box.movedBy (EngravedRest::offset, 0.0f));
        else // centred in the bar
            beyond (rest.beat, rest.beat + rest.length, rest.staff, { 0.0f, 0.0f, box.bottom, box.top });
    }
    for (const auto& chord : bar.chords)
    {
        auto& column = at (chord.beat);
        column.left = std::min (column.left, chord.extent.left);
        column.right = std::max (column.right, chord.extent.right);
    }
    for (const auto& rest : bar.rests)
    {
        if (!rest.atBeat)
            continue;
        const auto box = rest.box();
        auto& column = at (rest.beat);
        column.left = std::min (column.left, box.left + EngravedRest::offset);
        column.right = std::max (column.right, box.right + EngravedRest::offset);
    }
    // The bar's start is always a column: an empty bar's, or a whole-bar rest's, or the time
    // before the first onset.
    if (columns.empty() || columns.front().beat > bar.start + sameColumn)
    {
        BarSpacing::Column empty;
        empty.beat = empty.firstOnset = empty.lastOnset = bar.start;
        empty.right = 0.0f;
        columns.insert (columns.begin(), empty);
    }
    columns.front().beat = columns.front().firstOnset = bar.start;
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const double next = i + 1 < columns.size() ? columns[i + 1].beat : bar.start + bar.length;
        columns[i].duration = std::max (next - columns[i].beat, shortestSpaced);
    }
    return spacing;
}

float shortestRoom (double shortest)
{
    const double value = std::max (shortest, shortestSpaced);
    const auto position = std::clamp ((float) std::log2 (value / shortestSpaced), 0.0f,
                                      (float) std::size (shortestRooms) - 1.0f);
    const auto below = (size_t) position;
    const auto above = std::min (below + 1, std::size (shortestRooms) - 1);
    const float room =
        shortestRooms[below] + (shortestRooms[above] - shortestRooms[below]) * (position - (float) below);
    return std::max (leastRoom, room);
}

float durationRoom (double duration, double shortest)
{
    const double least = std::max (shortest, shortestSpaced);
    const double doublings = std::max (0.0, std::log2 (std::max (duration, least) / least));
    return shortestRoom (least) * (1.0f + growth * (float) doublings);
}

namespace
{
/** The rooms after a bar's columns at natural spacing, and how much they are stretched to give
    the bar its least width. */
struct BarRooms
{
    float rooms = 0.0f, stretch = 1.0f;
};

BarRooms roomsOf (const BarSpacing& bar, double shortest)
{
    BarRooms result;
    for (size_t i = 0; i + 1 < bar.columns.size(); ++i)
        result.rooms += gapOf (bar.columns[i], bar.columns[i + 1], shortest);
    result.rooms += trailOf (bar.columns.back(), shortest);
    const float least = leastBarWidth (bar.length) - bar.lead;
    if (result.rooms > 0.0f && result.rooms < least)
        result.stretch = least / result.rooms;
    return result;
}
} // namespace

float leastBarWidth (double beats)
{
    return leastBar + leastBarPerBeat * (float) std::clamp (beats, 0.0, 16.0);
}

float naturalWidth (const BarSpacing& bar, double shortest)
{
    const auto rooms = roomsOf (bar, shortest);
    return bar.lead + rooms.rooms * rooms.stretch;
}

float naturalWidth (const std::vector<const BarSpacing*>& bars)
{
    double shortest = 1.0e9;
    for (const auto* bar : bars)
        shortest = std::min (shortest, bar->shortest());
    float width = 0.0f;
    for (const auto* bar : bars)
        width += naturalWidth (*bar, shortest);
    return width;
}

namespace
{
/** The value at a key between knots (keys increasing); beyond them at the nearest segment's rate. */
template <typename Key, typename Value>
Value interpolate (const std::vector<Key>& keys, const std::vector<Value>& values, Key key)
{
    if (keys.size() < 2)
        return values.empty() ? Value() : values.front();
    const auto i = (size_t) (std::upper_bound (keys.begin() + 1, keys.end() - 1, key) - keys.begin());
    const auto span = keys[i] - keys[i - 1];
    const auto fraction = span > Key() ? (key - keys[i - 1]) / span : Key();
    return values[i - 1] + (Value) ((values[i] - values[i - 1]) * fraction);
}
} // namespace

float LineSpacing::xOf (double beat) const { return interpolate (beats, xs, beat); }

double LineSpacing::beatOf (float x) const { return interpolate (xs, beats, x); }

LineSpacing spaceLine (const std::vector<const BarSpacing*>& bars, float width, bool justify)
{
    LineSpacing line;
    if (bars.empty())
        return line;
    double shortest = 1.0e9;
    for (const auto* bar : bars)
        shortest = std::min (shortest, bar->shortest());

    // The leads stay as they are; the rooms after the columns take the stretch.
    std::vector<BarRooms> barRooms;
    float leads = 0.0f, rooms = 0.0f;
    for (const auto* bar : bars)
    {
        barRooms.push_back (roomsOf (*bar, shortest));
        leads += bar->lead;
        rooms += barRooms.back().rooms * barRooms.back().stretch;
    }
    line.naturalWidth = leads + rooms;
    float scale = 1.0f;
    if ((justify || line.naturalWidth > width) && rooms > 0.0f)
        scale = std::max (width - leads, 0.0f) / rooms;

    float x = 0.0f;
    for (size_t b = 0; b < bars.size(); ++b)
    {
        const auto& bar = *bars[b];
        const float stretch = scale * barRooms[b].stretch;
        x += bar.lead;
        for (size_t i = 0; i < bar.columns.size(); ++i)
        {
            const auto& column = bar.columns[i];
            // Every onset sharing the column stands at its x, not between it and the next
            // column: when the next one is past the bar line, that was past the line too.
            if (column.firstOnset < column.beat)
            {
                line.beats.push_back (column.firstOnset);
                line.xs.push_back (x);
            }
            line.beats.push_back (column.beat);
            line.xs.push_back (x);
            if (column.lastOnset > column.beat)
            {
                line.beats.push_back (column.lastOnset);
                line.xs.push_back (x);
            }
            x += stretch
                 * (i + 1 < bar.columns.size() ? gapOf (column, bar.columns[i + 1], shortest)
                                               : trailOf (column, shortest));
        }
        line.barLines.push_back (x);
    }
    line.width = x;
    // The end of the last bar stands where the next bar's first head would.
    line.beats.push_back (bars.back()->start + bars.back()->length);
    line.xs.push_back (x + size::barLineToHead);
    return line;
}

bool justifies (float naturalWidth, float width, bool lastOfMusic)
{
    return !lastOfMusic || naturalWidth >= 0.75f * width;
}
} // namespace mv::notation
