#pragma once

/** Times in Luam files: the tick grid, the metre list, positions and long durations.

    Every time is a whole number of ticks, 6720 per quarter note. Positions are written
    "bar:beat" or "bar:beat:tick" (counted in the metre in force in that bar) or "@quarters";
    long durations are words such as "dotted half", "2 bars", "3 beats" or "1680 ticks".
    Pure functions: any thread.
*/

#include "Syntax.h"

#include <cstdint>
#include <vector>

namespace mv
{
inline constexpr int64_t luamTicksPerQuarter = 6720;
inline constexpr int64_t luamTicksPerWhole = 4 * luamTicksPerQuarter;

/** The latest time accepted anywhere: 80,000 quarter notes. */
inline constexpr int64_t maxLuamTicks = 537600000;

/** One entry of a document's metre list (ascending ticks, always starting at tick 0). */
struct MetreChange
{
    int64_t tick = 0;
    int64_t bar = 1; // the number of the bar starting at tick; the first bar is 1
    int numerator = 4;
    int denominator = 4;
    int64_t beatTicks = 6720; // one denominator note
    int64_t barTicks = 26880; // numerator x beatTicks
};

using MetreList = std::vector<MetreChange>;

/** The list every document starts with: 4/4 from tick 0. */
MetreList defaultMetreList();

/** The last entry whose tick is at most `tick` (the first entry for earlier ticks). */
const MetreChange& metreAtTick (const MetreList& metres, int64_t tick);

/** The last entry whose bar is at most `bar`. */
const MetreChange& metreInBar (const MetreList& metres, int64_t bar);

/** A position value as a tick from the start of the piece; fails at the value's line. */
int64_t parseLuamPosition (const LuamValue& value, const MetreList& metres, const juce::String& context);

/** A duration of the notes option "length", at least one tick; beats and bars are those of
    the metre in force at positionTick. Fails at the value's line. */
int64_t parseLongDuration (const LuamValue& value, int64_t positionTick, const MetreList& metres,
                           const juce::String& context);

[[noreturn]] void failSongTooLong (int line);
[[noreturn]] void failBadPosition (int line, const juce::String& context);
[[noreturn]] void failBadDuration (int line, const juce::String& context);
} // namespace mv
