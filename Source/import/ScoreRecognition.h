#pragma once

/** What the rest of the program asks of score recognition before it starts an import.

    The recognition driver lives beside this header; until its reading models ship, nothing can
    read a printed score, and the library browser keeps its import command hidden. Any thread.
*/

namespace mv
{
/** True when the reading model for printed scores is installed. */
bool isScoreReadingAvailable();
} // namespace mv
