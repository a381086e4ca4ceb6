/*
 * Turns the repeat statements of a Luam piece into one that plays straight through. Each statement
 * becomes a mark; the marks and the written end then go through a walk that lists the spans in
 * playing order, and the placed notes, marks and organ events are copied span by span onto a new
 * time line. Spans include their first tick and exclude their last, on which both the end tick and
 * the copying rely. Nothing is kept between calls.
 */
#include "Repeats.h"

#include "i18n/Translation.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace mv
{
namespace
{
constexpr int maxRepeatSteps = 100000;
constexpr size_t maxUnrolledNotes = 100000;
constexpr size_t maxUnrolledMarksAndEvents = 1000000;

/** At equal ticks a repeat end comes first, then a repeat start, then an ending. */
int orderAtSameTick (int kind)
{
    // With a repeat end and a start at one tick, the start first would move the return point there
    // and the passage before would not be repeated. An ending first could, on a pass it does not
    // list, skip the repeat end beside it.
    return kind == RepeatMark::repeatEnd ? 0 : kind == RepeatMark::repeatStart ? 1 : 2;
}

// Moves the items out: the list given keeps its size but holds moved-from items, so the caller
// clears it before refilling it.
template <typename Item, typename Allocator>
std::vector<Item, Allocator> sortedByTick (std::vector<Item, Allocator>& items)
{
    std::vector<Item, Allocator> sorted (std::make_move_iterator (items.begin()),
                                         std::make_move_iterator (items.end()));
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const Item& a, const Item& b) { return a.tick < b.tick; });
    return sorted;
}

template <typename Item, typename Allocator>
auto firstAtOrAfter (const std::vector<Item, Allocator>& sorted, int64_t tick)
{
    return std::lower_bound (sorted.begin(), sorted.end(), tick,
                             [] (const Item& item, int64_t t) { return item.tick < t; });
}

[[noreturn]] void failTooManyNotes()
{
    failAt (0, i18n::translate ("trop de notes : le fichier est refusé au-delà de 100 000 notes"));
}
} // namespace

RepeatMark readRepeatStart (const LuamStatement& statement, const MetreList& metres)
{
    const auto& values = expectLuamArguments (statement, 1, 2);
    RepeatMark mark;
    mark.kind = RepeatMark::repeatStart;
    mark.tick = parseLuamPosition (values[0], metres, "repeat_start");
    // A second value is let through above and refused only here, so that a bad position is
    // reported first.
    if (values.size() != 1)
        failAt (statement.line, i18n::translate ("repeat_start : (position) attendu"));
    return mark;
}

RepeatMark readRepeatEnd (const LuamStatement& statement, const MetreList& metres)
{
    const auto& values = expectLuamArguments (statement, 1, 2);
    RepeatMark mark;
    mark.kind = RepeatMark::repeatEnd;
    mark.tick = parseLuamPosition (values[0], metres, "repeat_end");

    if (values.size() == 2)
    {
        if (!values[1].isTable())
            failAt (statement.line, i18n::translate ("repeat_end : options (table) attendues"));

        if (const auto* times = values[1].field ("times"))
        {
            if (!times->isNumber())
                failAt (statement.line,
                        i18n::translateWithArgs ("%1 : %2 : nombre attendu", { "repeat_end", "times" }));

            const auto written = times->number;
            // NaN makes both comparisons false, so it is tested by itself before the cast.
            // Fractions are dropped: 2.9 gives 2 and 99.9 gives 99, while 0.9 and 100 are refused.
            if (std::isnan (written) || written < 1.0 || std::trunc (written) >= 100.0)
                failAt (statement.line, i18n::translate ("repeat_end : times de 1 à 99"));
            mark.times = (int) std::trunc (written);
        }
    }

    return mark;
}

RepeatMark readEnding (const LuamStatement& statement, const MetreList& metres)
{
    const auto& values = expectLuamArguments (statement, 2, 2);
    RepeatMark mark;
    mark.kind = RepeatMark::ending;
    mark.tick = parseLuamPosition (values[0], metres, "ending");

    if (!values[1].isTable() || values[1].items().empty())
        failAt (statement.line,
                i18n::translate ("ending : { numéros } attendus, par exemple ending(\"9:1\", { 1 })"));

    for (const auto& item : values[1].items())
    {
        // The negated >= refuses NaN too. 2 passes, 0 and 2.5 do not; the set keeps a repeated
        // number once.
        if (!item.isNumber() || !(item.number >= 1.0) || std::floor (item.number) != item.number)
            failAt (statement.line, i18n::translate ("ending : numéros entiers >= 1 attendus"));
        // Passes never go beyond 99, so larger numbers only need to stay larger.
        mark.numbers.insert (item.number > (double) INT_MAX ? INT_MAX : (int) item.number);
    }

    return mark;
}

// Example: ending { 1 } at 100, a repeat end and ending { 2 } at 200, endTick 300. The first pass
// gives 0 to 100 and 100 to 200; the repeat end goes back to 0; the second gives 0 to 100, then
// 200 to 300. Without marks there is one span up to endTick, or none when that is 0.
std::vector<RepeatSpan> expandLuamRepeats (std::vector<RepeatMark> marks, int64_t endTick)
{
    std::stable_sort (marks.begin(), marks.end(),
                      [] (const RepeatMark& a, const RepeatMark& b)
                      {
                          if (a.tick != b.tick)
                              return a.tick < b.tick;
                          return orderAtSameTick (a.kind) < orderAtSameTick (b.kind);
                      });

    std::vector<RepeatSpan> spans;
    size_t i = 0;
    // s is where the span being played begins, b the tick a repeat end goes back to. With b at 0,
    // a repeat end that has no start before it repeats from the beginning of the piece.
    int64_t s = 0, b = 0;
    // Index of the first mark to read again after going back; it moves together with b.
    size_t e = 0;
    int c = 1;
    int steps = 1;

    const auto emitUpTo = [&] (int64_t x)
    {
        if (x > s)
            spans.push_back ({ s, x });
    };

    while (i < marks.size())
    {
        const auto& m = marks[i];
        emitUpTo (m.tick);

        if (m.kind == RepeatMark::repeatStart)
        {
            b = s = m.tick;
            c = 1;
            e = ++i;
        }
        else if (m.kind == RepeatMark::repeatEnd)
        {
            if (c < m.times)
            {
                // Going back to e, just past the repeat start, avoids reading that start again: it
                // would reset the pass to 1 and the walk would go round until the step limit.
                ++c;
                i = e;
                s = b;
            }
            else
            {
                b = s = m.tick;
                c = 1;
                e = ++i;
            }
        }
        else if (m.numbers.count (c) > 0)
        {
            s = m.tick;
            ++i;
        }
        else
        {
            // Skip this ending up to the next mark; with none left, nothing after it is played.
            if (++i >= marks.size())
                return spans;
            s = marks[i].tick;
            // The repeat end that closes a skipped ending is passed over. Read on the last pass,
            // it would reset c to 1, and in the example above ending { 2 } would be skipped as
            // well.
            if (marks[i].kind == RepeatMark::repeatEnd)
                ++i;
        }

        if (++steps > maxRepeatSteps)
            failAt (0, i18n::translate ("reprises : boucle sans fin"));
    }

    emitUpTo (endTick);
    return spans;
}

int64_t luamRepeatEndTick (const std::vector<RepeatMark>& repeats, std::span<const LuamPlacedNote> notes,
                           const std::vector<LuamPlacedMark>& marks)
{
    int64_t end = 0;
    for (const auto& note : notes)
        end = std::max (end, note.tick + note.length);
    for (const auto& repeat : repeats)
        end = std::max (end, repeat.tick);
    // One tick more because spans exclude their end: a mark at 7680, where the last note stops,
    // needs an end of 7681 to be copied.
    for (const auto& mark : marks)
        end = std::max (end, mark.tick + 1);
    return end;
}

namespace
{
template <typename NoteList>
void unrollInto (const std::vector<RepeatSpan>& spans, NoteList& notes, std::vector<LuamPlacedMark>& marks,
                 std::vector<LuamPlacedOrganEvent>& organEvents, bool& beyondLimit)
{
    // Sorted once (stably, so equal ticks keep their written order), each span then finds its
    // items by binary search instead of scanning every list.
    const auto writtenNotes = sortedByTick (notes);
    const auto writtenMarks = sortedByTick (marks);
    const auto writtenEvents = sortedByTick (organEvents);
    notes.clear();
    marks.clear();
    organEvents.clear();

    const auto countMarksAndEvents = [&]
    {
        if (marks.size() + organEvents.size() > maxUnrolledMarksAndEvents)
            failAt (0, i18n::translate (
                           "reprises : plus de 1 000 000 marques et changements d'orgue une fois déroulées"));
    };

    // The total length of the spans already copied. After 0 to 3840 played twice it is 7680, so in
    // a span from 3840 a note written at 4000 lands at 7840.
    int64_t offset = 0;
    for (const auto& span : spans)
    {
        for (auto it = firstAtOrAfter (writtenNotes, span.from);
             it != writtenNotes.end() && it->tick < span.to; ++it)
        {
            auto copy = *it;
            copy.tick = offset + it->tick - span.from;
            // A note at 3600 of length 480 keeps 240 in a span ending at 3840. Notes begun before
            // the span are not copied into it.
            copy.length = std::min (it->length, span.to - it->tick);
            notes.push_back (copy);
            if (notes.size() > maxUnrolledNotes)
                failTooManyNotes();
        }

        for (auto it = firstAtOrAfter (writtenMarks, span.from);
             it != writtenMarks.end() && it->tick < span.to; ++it)
        {
            const auto tick = offset + it->tick - span.from;
            // The items are sorted, so the rest of this span would land past the limit too. The
            // flag is only set here, never cleared.
            if (tick > maxLuamTicks)
            {
                beyondLimit = true;
                break;
            }
            marks.push_back (*it);
            marks.back().tick = tick;
            countMarksAndEvents();
        }

        for (auto it = firstAtOrAfter (writtenEvents, span.from);
             it != writtenEvents.end() && it->tick < span.to; ++it)
        {
            const auto tick = offset + it->tick - span.from;
            if (tick > maxLuamTicks)
            {
                beyondLimit = true;
                break;
            }
            organEvents.push_back (*it);
            organEvents.back().tick = tick;
            countMarksAndEvents();
        }

        offset += span.to - span.from;
    }
}
} // namespace

void unrollLuamRepeats (const std::vector<RepeatSpan>& spans, std::vector<LuamPlacedNote>& notes,
                        std::vector<LuamPlacedMark>& marks, std::vector<LuamPlacedOrganEvent>& organEvents,
                        bool& beyondLimit)
{
    unrollInto (spans, notes, marks, organEvents, beyondLimit);
}

void unrollLuamRepeats (const std::vector<RepeatSpan>& spans, LuamPlacedNoteList& notes,
                        std::vector<LuamPlacedMark>& marks, std::vector<LuamPlacedOrganEvent>& organEvents,
                        bool& beyondLimit)
{
    unrollInto (spans, notes, marks, organEvents, beyondLimit);
}
} // namespace mv
