/*
 * Works on its own copy of the console, first dropping the bindings that conflict with the new one
 * and then appending it.
 */
#include "app/mainscreen/ConsoleAssignment.h"

#include <algorithm>

namespace mv::organ
{
Console withAssignment (Console console, const Console::Binding& assignment)
{
    auto& bindings = console.bindings;
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&assignment] (const Console::Binding& b)
                                    {
                                        // With great on device A channel 1 and swell on A channel
                                        // 2, assigning great to A channel 2 removes both.
                                        return b.division == assignment.division
                                               || (b.device == assignment.device
                                                   && b.channel == assignment.channel);
                                    }),
                    bindings.end());
    bindings.push_back (assignment);
    return console;
}
} // namespace mv::organ
