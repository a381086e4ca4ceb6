/*
 * Feeds hand-made repeat marks to expandLuamRepeats, which turns them into the spans of ticks to
 * play, and hands such spans to unrollLuamRepeats, which rewrites notes, marks and organ events in
 * place along them. Positions are built from 1-based bar numbers, so that expected results read as
 * bars. The walk and the unrolling are each also given too much work, to check that they refuse it
 * with a message.
 */
#include "song/luam/Repeats.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace luamtest;

namespace
{
constexpr int64_t bar = 26880;

RepeatMark start (int64_t barNumber) { return { RepeatMark::repeatStart, (barNumber - 1) * bar, 2, {} }; }

// Sits on the bar line before barNumber: end (3) is at tick 53760, so bar 2 is the last bar
// repeated.
RepeatMark end (int64_t barNumber, int times = 2)
{
    return { RepeatMark::repeatEnd, (barNumber - 1) * bar, times, {} };
}

RepeatMark ending (int64_t barNumber, std::set<int> numbers)
{
    return { RepeatMark::ending, (barNumber - 1) * bar, 2, std::move (numbers) };
}

/** The bars played, 1-based, for spans made of whole bars. */
std::vector<int64_t> playedBars (const std::vector<RepeatSpan>& spans)
{
    std::vector<int64_t> bars;
    for (const auto& span : spans)
        for (auto t = span.from; t < span.to; t += bar)
            bars.push_back (t / bar + 1);
    return bars;
}

struct WalkCase
{
    const char* name;
    std::vector<RepeatMark> marks;
    std::vector<int64_t> bars;
};

TEST (LuamRepeats, PlayedBarsOfFourBarPieces)
{
    // With two endings, pass 1 plays bars 1 and 2; pass 2 skips bar 2, whose ending is for pass 1
    // only, and goes on at 3. A second ending alone leaves bar 1, since its pass never comes.
    // After two ends without a start, the second goes back to the first end, not to bar 1.
    const WalkCase cases[] = {
        { "end at 3", { end (3) }, { 1, 2, 1, 2, 3, 4 } },
        { "end at 3, times 3", { end (3, 3) }, { 1, 2, 1, 2, 1, 2, 3, 4 } },
        { "times 1", { end (3, 1) }, { 1, 2, 3, 4 } },
        { "start 2, end 3", { start (2), end (3) }, { 1, 2, 2, 3, 4 } },
        { "first and second endings",
          { start (1), ending (2, { 1 }), end (3), ending (3, { 2 }) },
          { 1, 2, 1, 3, 4 } },
        { "written out of order",
          { ending (3, { 2 }), end (3), ending (2, { 1 }), start (1) },
          { 1, 2, 1, 3, 4 } },
        { "ending on both passes", { ending (2, { 1, 2 }), end (3) }, { 1, 2, 1, 2, 3, 4 } },
        { "second ending with nothing after it", { ending (2, { 2 }) }, { 1 } },
        { "end and start together", { start (1), end (2), start (2), end (3) }, { 1, 1, 2, 2, 3, 4 } },
        { "two ends without a start", { end (2), end (3) }, { 1, 1, 2, 2, 3, 4 } },
    };

    for (const auto& row : cases)
        EXPECT_EQ (playedBars (expandLuamRepeats (row.marks, 4 * bar)), row.bars) << row.name;
}

TEST (LuamRepeats, EndlessWalkFails)
{
    // Two thousand passages each played 99 times: twice the 100,000 steps allowed.
    std::vector<RepeatMark> marks;
    for (int i = 1; i <= 2000; ++i)
    {
        // From the second round on, this start shares its tick with the end pushed just before it.
        marks.push_back (start (i));
        marks.push_back (end (i + 1, 99));
    }
    EXPECT_EQ (failureOf ([&] { expandLuamRepeats (marks, 3000 * bar); }), "reprises : boucle sans fin");
}

TEST (LuamRepeats, UnrollCopiesAndCutsAtSpanEnds)
{
    // Bars 1-2 repeated: a note crossing the repeat end is cut there in every pass; a mark and an
    // organ event in bar 1 are copied; what lies outside every span is dropped.
    std::vector<LuamPlacedNote> notes{ { 0, 6720, 60 }, { bar + bar / 2, bar, 62 }, { 2 * bar, 6720, 64 } };
    std::vector<LuamPlacedMark> marks{ { 0, "Am", 0 } };
    std::vector<LuamPlacedOrganEvent> events (2);
    events[0].tick = 100;
    events[1].tick = 3 * bar;

    bool beyond = false;
    unrollLuamRepeats ({ { 0, 2 * bar }, { 0, 2 * bar }, { 2 * bar, 3 * bar } }, notes, marks, events,
                       beyond);
    ASSERT_EQ (notes.size(), 5u);
    EXPECT_EQ (std::tie (notes[1].tick, notes[1].length), std::make_tuple (bar + bar / 2, bar / 2));
    // The second span lands at 2 * bar, so a start of 1.5 bars becomes 3.5. The length falls from
    // 26880 to 13440 because the span ends half a bar after the note starts.
    EXPECT_EQ (std::tie (notes[3].tick, notes[3].length), std::make_tuple (3 * bar + bar / 2, bar / 2));
    EXPECT_EQ (notes[4].tick, 4 * bar);
    ASSERT_EQ (marks.size(), 2u);
    EXPECT_EQ (marks[1].tick, 2 * bar);
    ASSERT_EQ (events.size(), 2u) << "the event of bar 4 lies outside every span";
    EXPECT_EQ (events[1].tick, 2 * bar + 100);
    EXPECT_FALSE (beyond);
}

TEST (LuamRepeats, UnrollStopsAtTheNoteLimit)
{
    std::vector<LuamPlacedNote> notes (50001, LuamPlacedNote{ 0, 1, 60 });
    std::vector<LuamPlacedMark> marks;
    std::vector<LuamPlacedOrganEvent> events;
    bool beyond = false;
    EXPECT_EQ (failureOf (
                   [&] {
                       // Two one-tick spans over 50,001 notes make 100,002, just over the limit,
                       // though one pass alone would fit.
                       unrollLuamRepeats ({ { 0, 1 }, { 0, 1 } }, notes, marks, events, beyond);
                   }),
               "trop de notes : le fichier est refusé au-delà de 100 000 notes");
}
} // namespace
