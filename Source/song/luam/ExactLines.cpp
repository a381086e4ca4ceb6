/*
 * Turns a table of note tables into a timed block. parseExactLines walks the positional items in
 * order, parseExactLine checks and converts each one, and the block's length grows to the furthest
 * note end. A bad item throws Fail, so the caller gets a complete block or none.
 */
#include "ExactLines.h"

#include "NoteWords.h"
#include "Numbers.h"
#include "Positions.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
[[noreturn]] void failBadLine (int statementLine, int lineIndex)
{
    failAt (statementLine,
            i18n::translateWithArgs (
                "notes : ligne exacte %1 invalide ({ début, hauteur, durée [, vélocité [, relâchement]] })",
                { juce::String (lineIndex) }));
}

int64_t readTicks (const LuamValue& value, int lineIndex, int statementLine)
{
    // NaN passes this test because comparisons with it are false; the negated test below catches
    // it. Together they keep NaN and infinities away from the integer cast.
    if (value.number > (double) maxLuamTicks)
        failSongTooLong (statementLine);
    if (!(value.number > -1.0e9))
        failBadLine (statementLine, lineIndex);
    return (int64_t) roundHalfEven (value.number);
}
} // namespace

LuamNote parseExactLine (const LuamValue& item, int lineIndex, int statementLine, int velocity)
{
    const auto& values = item.items();
    if (!item.isTable() || values.size() < 3 || values.size() > 5 || !values[0].isNumber()
        || !values[2].isNumber())
        failBadLine (statementLine, lineIndex);

    LuamNote note;
    note.start = readTicks (values[0], lineIndex, statementLine);
    note.length = readTicks (values[2], lineIndex, statementLine);

    const auto& pitch = values[1];
    // The range is tested before the cast cuts off the fraction: 60.9 gives 60, but 127.5 fails.
    if (pitch.isNumber() && pitch.number >= 0.0 && pitch.number <= 127.0)
    {
        note.pitch = (int) pitch.number;
    }
    else if (const auto written = pitch.isText() ? parseLuamPitch (pitch.text) : std::nullopt)
    {
        note.pitch = written->pitch;
        note.accidental = written->accidental;
    }
    else
    {
        failBadLine (statementLine, lineIndex);
    }

    // Tested after rounding, so a length of 0.5 becomes 0 and fails, while a start of -0.5 becomes
    // 0 and passes.
    if (note.start < 0 || note.length < 1)
        failBadLine (statementLine, lineIndex);

    note.velocity = velocity;
    if (values.size() >= 4)
    {
        if (!values[3].isNumber())
            failBadLine (statementLine, lineIndex);
        const auto v = values[3].number;
        // std::clamp would hand NaN through to the cast, so it is mapped to 1 first. Otherwise
        // 64.9 gives 64, 0 gives 1 and 200 gives 127.
        note.velocity = std::isnan (v) ? 1 : (int) std::clamp (std::trunc (v), 1.0, 127.0);
    }

    if (const auto* hand = item.field ("hand"))
        note.hand = parseHand (*hand, "notes");
    if (const auto* finger = item.field ("finger"))
        note.finger = parseExactFinger (*finger, lineIndex);
    if (const auto* foot = item.field ("foot"))
        note.foot = parseExactFoot (*foot, lineIndex);

    return note;
}

LuamBlock parseExactLines (const LuamValue& table, int statementLine, int velocity)
{
    LuamBlock block;
    const auto& items = table.items();
    block.notes.reserve (items.size());

    int index = 0;
    for (const auto& item : items)
    {
        block.notes.push_back (parseExactLine (item, ++index, statementLine, velocity));
        const auto& note = block.notes.back();
        // Notes may overlap or come out of order, so the last one need not end the block.
        block.length = std::max (block.length, note.start + note.length);
    }

    return block;
}
} // namespace mv
