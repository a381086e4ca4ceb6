#pragma once

/** How often the main screen ticks: 60 times a second while anything moves or has just
    changed, and four times a second once a second has passed with nothing to do. Any input
    (a note from any keyboard, a key, the mouse, a device, a song or a setting) brings the full
    rate back at once, so a program left open costs next to nothing and the first note played
    after a rest is handled as soon as it arrives.

    The owner tells it how each tick went and when input arrives, and runs its timer at the
    interval this gives whenever the rate changes. Message thread only. */

#include <utility>

namespace mv
{
class TickPace
{
public:
    static constexpr int busyHz = 60;
    static constexpr int restingMs = 250;
    static constexpr int quietTicksBeforeRest = 60;

    /** After each tick: whether it had anything to do. True when the rate changed. */
    bool afterTick (bool busy) noexcept
    {
        if (busy)
        {
            quietTicks = 0;
            return std::exchange (resting, false);
        }
        if (resting || ++quietTicks < quietTicksBeforeRest)
            return false;
        resting = true;
        return true;
    }

    /** Input arrived. True when the tick was resting: it must run at once and then at the full
        rate. */
    bool wake() noexcept
    {
        quietTicks = 0;
        return std::exchange (resting, false);
    }

    bool isResting() const noexcept { return resting; }

private:
    int quietTicks = 0;
    bool resting = false;
};
} // namespace mv
