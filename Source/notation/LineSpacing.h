#pragma once

/** The engraver's spacing of printed lines (the editor's pages and the PDF): where each onset
    of a line of bars stands.

    Every onset of a bar, on any staff, is a column; a column is followed by room that grows
    with its duration (the time to the next column, or to the bar line) on a gentle logarithmic
    scale from the shortest duration of the line: each doubling of a duration adds three fifths
    of the shortest one's room. The shortest itself gets the room its own value needs (1.8 staff
    spaces for a sixteenth, 2.5 for an eighth, 3.6 for a quarter), never less than a head and
    some air. A sparse bar (two quarters, one long note) is stretched to a least width that grows
    a little with its length, as engravers keep such bars from looking cramped. Room also never falls below what the signs on either side need (accidentals to the left
    of a column, dots and flags to its right). Each bar is spaced by its own columns: a bar of
    sixteenths does not widen the whole-note bars beside it. A bar's first column stands at
    least a staff space after its bar line, further when it carries accidentals (barLead); the
    last leaves its room, less half a space, before the next bar line.

    A full line is then justified: every room is stretched (or squeezed) in proportion, the bar
    lines' leads kept, so that the last bar line meets the right edge.

    The lesson's scrolling staff keeps its own time-proportional rule (ScoreSpacing.h).

    Pure functions; any thread. */

#include "Engraving.h"

#include <array>
#include <vector>

namespace mv::notation
{
/** The columns of one bar, and what is drawn at each, in steps. */
struct BarSpacing
{
    struct Column
    {
        double beat = 0.0;
        double duration = 0.0; ///< to the next column, or to the bar's end
        /** The first and last onsets standing in it: onsets closer than a thirty-second of a
            beat (recorded, unquantised music) share a column and are drawn at its x. */
        double firstOnset = 0.0, lastOnset = 0.0;
        /** How far its signs reach left (0 or less) and right of the column's x. */
        float left = 0.0f, right = size::headWidth;

        bool operator== (const Column&) const = default;
    };
    double start = 0.0, length = 4.0;
    std::vector<Column> columns;      ///< at least one; the first at the bar's start
    float lead = size::barLineToHead; ///< from the bar line to the first column
    /** The highest and lowest positions its signs reach on each staff (EngravedBar's). */
    std::array<float, staffCount> top{ 8.0f, 8.0f, 8.0f }, bottom{};
    /** A sign (a chord with its stem, a rest, a beam) reaching beyond its staff's lines: its box
        runs from its left edge, from the x of `from`, to its right edge, from the x of `to`. */
    struct Ink
    {
        double from = 0.0, to = 0.0;
        int8_t staff = 0;
        StepBox box;

        bool operator== (const Ink&) const = default;
    };
    std::vector<Ink> ink;

    double shortest() const;

    bool operator== (const BarSpacing&) const = default;
};

BarSpacing barSpacing (const EngravedBar& bar);

/** The room, in steps, of the shortest duration of a line. */
float shortestRoom (double shortest);

/** The room after a column lasting `duration` in a line whose shortest lasts `shortest`. */
float durationRoom (double duration, double shortest);

/** The least width of a bar that long (in beats), from its bar line to the next: sparse bars
    are stretched to it. */
float leastBarWidth (double beats);

/** A bar's width from its bar line to the next at natural spacing. */
float naturalWidth (const BarSpacing& bar, double shortest);

/** The natural width of bars laid side by side, spaced by their shortest duration. */
float naturalWidth (const std::vector<const BarSpacing*>& bars);

/** Where a line's columns stand, in steps from its first bar line. */
struct LineSpacing
{
    /** Knots of a beat's x: every column's onset (its first and its last onset, at one x, when
        onsets share it) and, last, the end of the last bar (at a lead's distance past the final
        bar line, as the next bar's first column would be). */
    std::vector<double> beats;
    std::vector<float> xs;
    /** The bar lines after the first: their x, one per bar. */
    std::vector<float> barLines;
    float naturalWidth = 0.0f; ///< first bar line to last at natural spacing
    float width = 0.0f;        ///< the same, as laid out

    /** The x of a beat, between the knots; beyond them at the nearest segment's rate. */
    float xOf (double beat) const;
    /** The beat at an x: the inverse of xOf. */
    double beatOf (float x) const;
};

/** The bars (in order, following one another) laid out in `width` steps: natural spacing
    stretched or squeezed to the width when `justify`; otherwise natural, squeezed only when
    wider than the width. */
LineSpacing spaceLine (const std::vector<const BarSpacing*>& bars, float width, bool justify);

/** Whether a line is justified: every full line is; the last line of the music stays at its
    natural spacing when that fills less than three quarters of the width. */
bool justifies (float naturalWidth, float width, bool lastOfMusic);
} // namespace mv::notation
