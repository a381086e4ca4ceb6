#pragma once

/** Repeats in Luam files: repeat_start, repeat_end and ending (first and second endings).

    The song model plays straight through, so once every note is placed the reader unrolls the
    written piece: the walk over the repeat marks gives the spans of the written piece in
    playing order, and the notes, marks and organ events are copied into that order. Repeats do
    not nest. The walk is bounded by 100,000 steps and the copy by the note limit, so hostile
    marks cannot make it loop or fill memory. Any thread.
*/

#include "Document.h"
#include "Positions.h"

#include <set>
#include <span>
#include <vector>

namespace mv
{
struct RepeatMark
{
    enum Kind
    {
        repeatStart = 0,
        repeatEnd = 1,
        ending = 2
    };

    int kind = repeatStart;
    int64_t tick = 0;
    int times = 2;         // repeat end: how often the passage is played in all, 1 to 99
    std::set<int> numbers; // ending: the passes it belongs to, 1 = the first time through
};

/** A stretch of the written piece played in one go; to > from. */
struct RepeatSpan
{
    int64_t from = 0;
    int64_t to = 0;
};

/** The three statements; fail at the statement's line. */
RepeatMark readRepeatStart (const LuamStatement& statement, const MetreList& metres);
RepeatMark readRepeatEnd (const LuamStatement& statement, const MetreList& metres);
RepeatMark readEnding (const LuamStatement& statement, const MetreList& metres);

/** The spans in playing order, for a written piece ending at endTick. Fails (without a line)
    with "reprises : boucle sans fin" after 100,000 steps. */
std::vector<RepeatSpan> expandLuamRepeats (std::vector<RepeatMark> marks, int64_t endTick);

/** The written piece's end for unrolling: the latest of 0, every note end, every repeat mark
    and every mark's tick + 1 (organ events do not count). */
int64_t luamRepeatEndTick (const std::vector<RepeatMark>& repeats, std::span<const LuamPlacedNote> notes,
                           const std::vector<LuamPlacedMark>& marks);

/** Copies what lies in each span into playing order (notes cut at their span's end) and
    replaces the three lists. Fails without a line beyond 100,000 notes or 1,000,000 marks and
    organ events. Marks and organ events that land past the song length limit are left out
    and reported through beyondLimit: the song would be refused for them anyway. */
void unrollLuamRepeats (const std::vector<RepeatSpan>& spans, std::vector<LuamPlacedNote>& notes,
                        std::vector<LuamPlacedMark>& marks, std::vector<LuamPlacedOrganEvent>& organEvents,
                        bool& beyondLimit);

/** The same for the reader's own list. */
void unrollLuamRepeats (const std::vector<RepeatSpan>& spans, LuamPlacedNoteList& notes,
                        std::vector<LuamPlacedMark>& marks, std::vector<LuamPlacedOrganEvent>& organEvents,
                        bool& beyondLimit);
} // namespace mv
