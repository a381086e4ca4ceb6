#pragma once

/** The playing order of a score's measures: repeats and voltas played out.

    Rules: a backward repeat returns to the last forward repeat, or to the measure after the
    last completed repeat or ending run, or to the start; its section is played repeatTimes
    times (for a measure in endings, as many times as the largest ending number of its run); a
    measure in endings is played only on the passes it names. Repeats do not nest. With jumps
    (segno, coda ...) or no backward repeat the written order is kept.

    Bounded: after 64 x n + 1000 steps the structure is taken as unplayable and the written
    order is returned, so no input can make it loop or grow without end. Any thread. */

#include "ImportedScore.h"

#include <vector>

namespace mv::score
{
/** Indices into `measures` (one merged measure per index) in playing order. */
std::vector<size_t> unrollRepeats (const std::vector<ImportedMeasure>& measures, bool hasJumps);
} // namespace mv::score
