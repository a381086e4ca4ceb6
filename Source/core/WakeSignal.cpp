/*
 * Carries a wake-up to the message thread through an eventfd: notify() writes to it, and the event
 * loop then calls deliver(), which runs the action.
 */
#include "WakeSignal.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace mv
{
WakeSignal::WakeSignal()
    : fd (eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd >= 0)
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { deliver(); });
}

WakeSignal::~WakeSignal()
{
    if (fd < 0)
        return;
    juce::LinuxEventLoop::unregisterFdCallback (fd);
    close (fd);
}

void WakeSignal::notify() noexcept
{
    // Of several threads notifying at once, the exchange lets one through; the others return
    // without a system call until arm() is called again.
    if (fd < 0 || !armed.exchange (false, std::memory_order_acq_rel))
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write (fd, &one, sizeof one);
}

void WakeSignal::deliver()
{
    // Reading empties the counter, however many notifies it holds.
    std::uint64_t count = 0;
    // With nothing pending the non-blocking read fails, and the action is not run.
    if (fd < 0 || read (fd, &count, sizeof count) != (ssize_t) sizeof count)
        return;
    if (action)
        action();
}
} // namespace mv
