#pragma once

/** Exact note lines: a notes statement whose line is a table of note tables,
        { {0, "C4", 6720, finger = 1}, {6720, 64, 3360, 90, hand = "left"} }
    each { start, pitch, length [, velocity [, release velocity]] } in ticks from the
    statement's position. Pure functions: any thread.
*/

#include "Note.h"
#include "Syntax.h"

#include <vector>

namespace mv
{
/** Exact line number lineIndex (1-based) of the statement; fails at the statement's line or
    at the line of a bad hand, finger or foot value. */
LuamNote parseExactLine (const LuamValue& item, int lineIndex, int statementLine, int velocity);

struct LuamBlock
{
    std::vector<LuamNote> notes;
    int64_t length = 0; // the largest start + length, 0 for no notes
};

/** Every positional item of the table as an exact line; keyed values of the table are ignored. */
LuamBlock parseExactLines (const LuamValue& table, int statementLine, int velocity);
} // namespace mv
