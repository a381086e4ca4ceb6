#include "LineSpacing.h"

#include <algorithm>
#include <cmath>

namespace mv::notation
{
namespace
{
// Onsets of different staves this close stand in one column.
constexpr double sameColumn = 1.0 / 32.0;
// Durations shorter than a thirty-second are spaced as one.
constexpr double shortestSpaced = 1.0 / 8.0;
// The shortest's room: a sixteenth's, and this much more for each doubling of the value.
constexpr float sixteenthRoom = 3.6f, roomPerDoubling = 1.2f;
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
    auto& columns = spacing.columns;
    const auto at = [&] (double beat) -> BarSpacing::Column&
    {
        auto it = std::lower_bound (columns.begin(), columns.end(), beat - sameColumn,
                                    [] (const BarSpacing::Column& c, double b) { return c.beat < b; });
        if (it == columns.end() || it->beat > beat + sameColumn)
        {
            BarSpacing::Column column;
            column.beat = beat;
            column.right = 0.0f;
            it = columns.insert (it, column);
        }
        return *it;
    };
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
        columns.insert (columns.begin(), BarSpacing::Column{ bar.start, 0.0, 0.0f, 0.0f });
    columns.front().beat = bar.start;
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
    return std::max (leastRoom, sixteenthRoom + roomPerDoubling * (float) std::log2 (value / 0.25));
}

float durationRoom (double duration, double shortest)
{
    const double least = std::max (shortest, shortestSpaced);
    const double doublings = std::max (0.0, std::log2 (std::max (duration, least) / least));
    return shortestRoom (least) * (1.0f + growth * (float) doublings);
}

float naturalWidth (const BarSpacing& bar, double shortest)
{
    float width = bar.lead;
    for (size_t i = 0; i + 1 < bar.columns.size(); ++i)
        width += gapOf (bar.columns[i], bar.columns[i + 1], shortest);
    return width + trailOf (bar.columns.back(), shortest);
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
    float leads = 0.0f, rooms = 0.0f;
    for (const auto* bar : bars)
    {
        leads += bar->lead;
        for (size_t i = 0; i + 1 < bar->columns.size(); ++i)
            rooms += gapOf (bar->columns[i], bar->columns[i + 1], shortest);
        rooms += trailOf (bar->columns.back(), shortest);
    }
    line.naturalWidth = leads + rooms;
    float scale = 1.0f;
    if ((justify || line.naturalWidth > width) && rooms > 0.0f)
        scale = std::max (width - leads, 0.0f) / rooms;

    float x = 0.0f;
    for (const auto* bar : bars)
    {
        x += bar->lead;
        for (size_t i = 0; i < bar->columns.size(); ++i)
        {
            const auto& column = bar->columns[i];
            line.beats.push_back (column.beat);
            line.xs.push_back (x);
            x += scale
                 * (i + 1 < bar->columns.size() ? gapOf (column, bar->columns[i + 1], shortest)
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
