/*
 * Collects octave lines while a staff is read and transposes the covered notes afterwards.
 * beginMeasure() must come before the lines of its measure, because a line's start is counted from
 * the last measure stored; lines met before the first measure are dropped. Ends given as a measure
 * distance stay unresolved until apply(), which turns the lines into a map of shift changes over
 * time and looks up each note's onset in it.
 */
#include "OctaveLines.h"

#include "ScoreNumbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mv::score
{
namespace
{
constexpr double tolerance = 0.000001;

struct Subtype
{
    const char* name;
    int32_t shift;
};

constexpr std::array<Subtype, 12> subtypes{ {
    { "8va", 12 },
    { "8va alta", 12 },
    { "8vb", -12 },
    { "8va bassa", -12 },
    { "15ma", 24 },
    { "15ma alta", 24 },
    { "15mb", -24 },
    { "15ma bassa", -24 },
    { "22ma", 36 },
    { "22ma alta", 36 },
    { "22mb", -36 },
    { "22ma bassa", -36 },
} };
} // namespace

int32_t ottavaShift (const juce::String& subtype)
{
    const auto text = subtype.trim();
    for (const auto& entry : subtypes)
        if (text == entry.name)
            return entry.shift;

    // The number is the position in this table: "3" gives -24.
    static constexpr std::array<int32_t, 6> numbered{ 12, -12, 24, -24, 36, -36 };
    int32_t number = 0;
    if (parseInteger (text, number) && number >= 0 && number < (int32_t) numbered.size())
        return numbered[(size_t) number];
    return 0;
}

void OctaveLines::beginMeasure (size_t index, size_t firstNote, double start)
{
    stored.push_back ({ index, firstNote, start });
}

void OctaveLines::addLineTo (double position, int64_t measures, double beats, int32_t shift)
{
    if (shift == 0 || stored.empty())
        return;
    Line line;
    line.from = stored.back().start + position;
    // The end is kept relative to a measure: from beat 2 of measure 5, one measure on and -1 beats
    // gives beat 1 of measure 6.
    line.measure = (int64_t) stored.size() - 1;
    line.measures = measures;
    line.beats = position + beats;
    line.shift = shift;
    lines.push_back (line);
}

void OctaveLines::openLine (int32_t id, double position, int32_t shift)
{
    if (shift == 0 || stored.empty())
        return;
    Line line;
    line.from = stored.back().start + position;
    line.to = line.from; // covers nothing until it is closed
    line.shift = shift;
    // An index, since pointers into the vector would not survive its growth. Reusing an identifier
    // that is still open leaves the former line without length.
    open[id] = lines.size();
    lines.push_back (line);
}

void OctaveLines::closeLine (int32_t id, double position)
{
    const auto found = open.find (id);
    if (found == open.end() || stored.empty())
        return;
    lines[found->second].to = stored.back().start + position;
    open.erase (found);
}

double OctaveLines::measureStart (int64_t index, double end) const
{
    if (index < 0)
        return 0.0;
    return index < (int64_t) stored.size() ? stored[(size_t) index].start : end;
}

void OctaveLines::apply (std::vector<ImportedMeasure>& measures, double end) const
{
    if (lines.empty())
        return;

    // The shift in force from each point on: a line sets its shift at its start and clears it at
    // its end, later lines overriding earlier ones at the same point.
    std::map<double, int32_t> shiftFrom;
    for (const auto& line : lines)
    {
        auto to = line.to;
        if (line.measure >= 0)
        {
            // Counted in doubles: a hostile measure count cannot overflow.
            const auto target = (double) line.measure + (double) line.measures;
            to = target >= (double) stored.size() ? end : measureStart ((int64_t) target, end) + line.beats;
        }
        // Written as a negation so that an end that is not a number is skipped too, along with
        // lines never closed.
        if (!(to > line.from + tolerance) || !std::isfinite (to) || !std::isfinite (line.from))
            continue;
        shiftFrom[line.from] = line.shift;
        // A line from 0 to 4 by 12 followed by one from 4 to 8 by -12 leaves 12 at 0, -12 at 4 and
        // 0 at 8.
        shiftFrom[to] = 0;
    }
    if (shiftFrom.empty())
        return;

    for (const auto& measure : stored)
    {
        if (measure.index >= measures.size())
            continue;
        auto& notes = measures[measure.index].notes;
        for (size_t i = measure.firstNote; i < notes.size(); ++i)
        {
            auto& note = notes[i];
            // The entry before the first change later than the onset holds the shift in force; the
            // tolerance counts an onset rounded just below a line's start as covered.
            auto at = shiftFrom.upper_bound (measure.start + note.start + tolerance);
            if (at == shiftFrom.begin())
                continue;
            const auto shift = std::prev (at)->second;
            if (note.pitch + shift >= 0 && note.pitch + shift <= 127)
            {
                note.pitch += shift;
                note.octaveShift = shift;
            }
        }
    }
}
} // namespace mv::score
