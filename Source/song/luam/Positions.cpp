/*
 * Converts the written positions and durations of Luam files into ticks. A position in bars is
 * resolved with the metre in force in that bar, a duration in beats or bars with the metre at the
 * tick where it starts. Both lookups need a metre list that is not empty and ascends in tick and
 * in bar. Values too large are refused before they are converted to integers, and each failure
 * carries the line of the value.
 */
#include "Positions.h"

#include "Numbers.h"
#include "song/SongLimits.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <cmath>

namespace mv
{
MetreList defaultMetreList() { return { MetreChange{} }; }

const MetreChange& metreAtTick (const MetreList& metres, int64_t tick)
{
    // Finds the first entry that starts after the tick and steps back one. With entries at ticks 0
    // and 53760, tick 53759 gives the first and 53760 the second.
    auto it = std::upper_bound (metres.begin(), metres.end(), tick,
                                [] (int64_t t, const MetreChange& m) { return t < m.tick; });
    return it == metres.begin() ? metres.front() : *std::prev (it);
}

const MetreChange& metreInBar (const MetreList& metres, int64_t bar)
{
    // The same search on bar numbers: a change takes effect from the first beat of its own bar.
    auto it = std::upper_bound (metres.begin(), metres.end(), bar,
                                [] (int64_t b, const MetreChange& m) { return b < m.bar; });
    return it == metres.begin() ? metres.front() : *std::prev (it);
}

void failSongTooLong (int line) { failAt (line, songTooLongMessage()); }

void failBadPosition (int line, const juce::String& context)
{
    failAt (line, i18n::translateWithArgs (
                      "%1 : position invalide, \"mesure:temps\", \"mesure:temps:tic\" ou \"@noires\" attendu",
                      { context }));
}

void failBadDuration (int line, const juce::String& context)
{
    failAt (line, i18n::translateWithArgs (
                      "%1 : durée invalide (par exemple \"quarter\", \"dotted half\", \"2 bars\", "
                      "\"3 beats\", \"1680 ticks\")",
                      { context }));
}

int64_t parseLuamPosition (const LuamValue& value, const MetreList& metres, const juce::String& context)
{
    const auto line = value.line;
    if (!value.isText())
        failBadPosition (line, context);

    const std::string_view text = value.text;

    if (!text.empty() && text[0] == '@')
    {
        const auto rest = text.substr (1);
        const auto read = readCNumber (rest);
        // The number must use up all the characters, so "@4x" fails. NaN is tested by name because
        // it would pass the comparison with zero.
        if (rest.empty() || read.used != rest.size() || std::isnan (read.value) || read.value < 0.0)
            failBadPosition (line, context);
        // Checked before the multiplication, so infinity never reaches the integer cast. The bound
        // itself is accepted: 80,000 x 6720 is exactly maxLuamTicks. "@1.5" gives 10080.
        if (read.value > 80000.0)
            failSongTooLong (line);
        return (int64_t) roundHalfEven (read.value * (double) luamTicksPerQuarter);
    }

    int64_t numbers[3] = { 0, 0, 0 };
    size_t count = 0;
    size_t start = 0;
    for (;;)
    {
        const auto colon = text.find (':', start);
        const auto piece =
            text.substr (start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        const auto number = parseLuamCount (piece);
        // The count is tested before the number is stored, so a fourth piece fails instead of
        // being written past the array. An empty piece, as in "3:", has no number and fails too.
        if (count == 3 || !number.has_value())
            failBadPosition (line, context);
        numbers[count++] = *number;
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }

    const auto [bar, beat, tick] = numbers;
    // A single number is not a position. The tic may be left out and is then 0; bars and beats
    // count from 1.
    if (count < 2 || bar < 1 || beat < 1)
        failBadPosition (line, context);

    // In 4/4 from the start, "3:2:100" gives 2 x 26880 + 1 x 6720 + 100 = 60580.
    const auto& metre = metreInBar (metres, bar);
    if (beat > metre.numerator)
        failAt (line, i18n::translateWithArgs (
                          "position invalide : le temps %1 n'existe pas dans cette mesure (1 à %2)",
                          { juce::String ((juce::int64) beat), juce::String (metre.numerator) }));
    // The tic has to stay within its beat, so it cannot spill over into the next one.
    if (tick >= metre.beatTicks)
        failAt (line, i18n::translateWithArgs ("position invalide : le tic doit être de 0 à %1",
                                               { juce::String ((juce::int64) (metre.beatTicks - 1)) }));

    // Bars of up to 12 digits times at most 64 x 26,880 ticks stay far inside 64 bits.
    const auto result = (bar - metre.bar) * metre.barTicks + (beat - 1) * metre.beatTicks + metre.tick + tick;
    if (result > maxLuamTicks)
        failSongTooLong (line);

    return result;
}

namespace
{
std::vector<std::string_view> wordsAtSpaces (std::string_view text)
{
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size())
    {
        // Only the space separates words, and runs of spaces produce no empty ones. The words are
        // views into the text, which must outlive them.
        if (text[start] == ' ')
        {
            ++start;
            continue;
        }
        auto end = text.find (' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        words.push_back (text.substr (start, end - start));
        start = end;
    }
    return words;
}

int64_t noteWordTicks (std::string_view word)
{
    // Each length is a multiple of 4 and of 3, so dots and triplets come out as whole ticks. Zero
    // is free to mean "not a note word".
    static constexpr std::pair<std::string_view, int64_t> table[] = {
        { "whole", 26880 }, { "half", 13440 }, { "quarter", 6720 }, { "eighth", 3360 },
        { "16th", 1680 },   { "32nd", 840 },   { "64th", 420 },
    };
    for (const auto& [name, ticks] : table)
        if (name == word)
            return ticks;
    return 0;
}
} // namespace

int64_t parseLongDuration (const LuamValue& value, int64_t positionTick, const MetreList& metres,
                           const juce::String& context)
{
    const auto line = value.line;
    if (!value.isText())
        failBadDuration (line, context);

    const auto words = wordsAtSpaces (value.text);
    if (words.empty())
        failBadDuration (line, context);

    // "16th", "32nd" and "64th" start with digits but are note words: read as numbers they
    // could only fail (unit "th"), while "dotted 16th" is accepted.
    const auto first = words[0];
    if (((first[0] >= '0' && first[0] <= '9') || first[0] == '.') && noteWordTicks (first) == 0)
    {
        const auto read = readCNumber (first);
        std::string_view unit;
        // The unit may be attached or separate: "2bars" and "2 bars" are the same. A number
        // without a unit, or with further words, fails.
        if (read.used < first.size() && words.size() == 1)
            unit = first.substr (read.used);
        else if (read.used == first.size() && words.size() == 2)
            unit = words[1];
        else
            failBadDuration (line, context);

        // Refuses zero and also NaN, for which the comparison is false.
        if (!(read.value > 0.0))
            failBadDuration (line, context);

        // One metre serves for the whole duration, even if a change falls inside it. "2 bars"
        // starting in 3/4 is 2 x 20160 = 40320 ticks.
        const auto& metre = metreAtTick (metres, positionTick);
        double ticks = 0.0;
        if (unit == "tick" || unit == "ticks")
            ticks = read.value;
        else if (unit == "beat" || unit == "beats")
            ticks = read.value * (double) metre.beatTicks;
        else if (unit == "bar" || unit == "bars")
            ticks = read.value * (double) metre.barTicks;
        else if (unit == "ms" || unit == "s")
            unsupportedLuamFeature (line, i18n::translate ("durée en temps réel (ms, s)"));
        else
            failBadDuration (line, context);

        if (ticks > (double) maxLuamTicks)
            failSongTooLong (line);

        // The minimum matters for small fractions: "0.2 ticks" rounds to 0 and becomes 1.
        return std::max<int64_t> (1, (int64_t) roundHalfEven (ticks));
    }

    size_t index = 0;
    int dots = 0;
    if (words[0] == "dotted")
    {
        dots = 1;
        index = 1;
    }
    else if (words[0] == "double" && words.size() > 1 && words[1] == "dotted")
    {
        dots = 2;
        index = 2;
    }

    // Reached with "dotted" or "double dotted" and no note after it.
    if (index >= words.size())
        failBadDuration (line, context);

    const auto note = noteWordTicks (words[index]);
    if (note == 0)
        failBadDuration (line, context);

    // Dots add to the plain length: "dotted half" is 13440 + 6720 = 20160, and "double dotted
    // half" adds 3360 more, 23520.
    auto ticks = note;
    if (dots >= 1)
        ticks += note / 2;
    if (dots == 2)
        ticks += note / 4;

    if (index + 1 < words.size())
    {
        // "triplet" can only be the last word, and no other word may follow the note.
        if (index + 2 != words.size() || words[index + 1] != "triplet")
            failBadDuration (line, context);
        // Multiplying first keeps the result exact: "quarter triplet" is 6720 x 2 / 3 = 4480.
        ticks = ticks * 2 / 3;
    }

    return ticks;
}
} // namespace mv
