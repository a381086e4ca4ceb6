/*
 * Walks the measures with a cursor that jumps back at repeat ends, and records each measure
 * played. The state is the current pass and the start of the section to return to; ending numbers
 * are compared with the pass to decide what to skip. Without a repeat end, with jumps, or when the
 * walk exceeds its step limit, the result is simply 0 to n - 1.
 */
#include "RepeatUnrolling.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace mv::score
{
namespace
{
std::vector<size_t> writtenOrder (size_t count)
{
    std::vector<size_t> order (count);
    std::iota (order.begin(), order.end(), size_t{ 0 });
    return order;
}

/** For every run of consecutive measures in endings, the largest ending number of the run:
    how many passes the run's repeat takes. */
std::vector<int64_t> passesOfEndingRuns (const std::vector<ImportedMeasure>& m)
{
    std::vector<int64_t> passes (m.size(), 0);
    for (size_t i = 0; i < m.size();)
    {
        if (m[i].endings.empty())
        {
            ++i;
            continue;
        }
        auto end = i;
        int64_t largest = std::numeric_limits<int64_t>::min();
        for (; end < m.size() && !m[end].endings.empty(); ++end)
            largest = std::max (largest, (int64_t) *m[end].endings.rbegin());
        // The whole run gets the same count: endings 1 and 2 side by side both get 2.
        std::fill (passes.begin() + (std::ptrdiff_t) i, passes.begin() + (std::ptrdiff_t) end, largest);
        i = end;
    }
    return passes;
}
} // namespace

std::vector<size_t> unrollRepeats (const std::vector<ImportedMeasure>& m, bool hasJumps)
{
    const auto n = m.size();
    const bool anyRepeatEnd =
        std::any_of (m.begin(), m.end(), [] (const ImportedMeasure& x) { return x.repeatEnd; });
    if (hasJumps || !anyRepeatEnd)
        return writtenOrder (n);

    const auto passes = passesOfEndingRuns (m);
    const uint64_t stepLimit = 64 * (uint64_t) n + 1000;

    std::vector<size_t> order;
    size_t k = 0, sectionStart = 0;
    int64_t pass = 1, returnedTo = -1;
    bool inEndings = false;
    uint64_t steps = 0;

    while (k < n)
    {
        if (++steps > stepLimit)
            return writtenOrder (n);

        const auto& measure = m[k];
        const bool hasEndings = !measure.endings.empty();
        if (!hasEndings)
        {
            if (inEndings)
            {
                pass = 1;
                sectionStart = k;
                inEndings = false;
            }
        }
        else
        {
            inEndings = true;
        }

        // Coming back to a forward repeat must not restart the count at pass 1, or the section
        // would repeat until the step limit.
        if (measure.repeatStart && (int64_t) k != returnedTo)
        {
            pass = 1;
            sectionStart = k;
        }
        returnedTo = -1;

        if (hasEndings
            && (pass > std::numeric_limits<int32_t>::max() || measure.endings.count ((int32_t) pass) == 0))
        {
            ++k;
            continue;
        }

        order.push_back (k);

        if (measure.repeatEnd)
        {
            // Take measure 0 plain, 1 in ending 1 with the repeat end, 2 in ending 2: pass 1 plays
            // 0 and 1, pass 2 plays 0, skips 1 and plays 2.
            const int64_t times = hasEndings ? passes[k] : (int64_t) measure.repeatTimes;
            if (pass < times)
            {
                ++pass;
                returnedTo = (int64_t) sectionStart;
                // Otherwise a plain measure at the section start would look like the exit from the
                // endings and reset the pass.
                inEndings = false;
                k = sectionStart;
            }
            else
            {
                pass = 1;
                sectionStart = k + 1;
                ++k;
            }
        }
        else
        {
            ++k;
        }
    }
    return order;
}
} // namespace mv::score
