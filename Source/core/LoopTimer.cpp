/*
 * Turns a kernel timer, watched by JUCE's Linux event loop, into periodic timerCallback() calls.
 * The first startTimer() creates the descriptor and registers its callback; later starts and stops
 * only re-arm or disarm that descriptor. periodMs doubles as the running flag, which the loop's
 * callback checks before it calls the owner.
 */
#include "LoopTimer.h"

#include <juce_events/juce_events.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace mv
{
struct LoopTimer::Clock
{
    int fd = -1;
    LoopTimer* owner = nullptr;
};

LoopTimer::~LoopTimer()
{
    if (clock == nullptr)
        return;
    // Cleared before the descriptor goes, so a callback that still holds the Clock sees that there
    // is no owner left.
    clock->owner = nullptr;
    if (clock->fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (clock->fd);
        close (clock->fd);
    }
}

void LoopTimer::startTimer (int intervalMs)
{
    periodMs = juce::jmax (1, intervalMs);
    if (clock == nullptr)
    {
        clock = std::make_shared<Clock>();
        clock->owner = this;
        clock->fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (clock->fd >= 0)
            juce::LinuxEventLoop::registerFdCallback (clock->fd,
                                                      [weak = std::weak_ptr<Clock> (clock)] (int)
                                                      {
                                                          // Holding c keeps the Clock in memory until the
                                                          // callback returns, even when timerCallback()
                                                          // destroys the timer.
                                                          const auto c = weak.lock();
                                                          if (c == nullptr || c->owner == nullptr)
                                                              return;
                                                          // However many periods passed, one call: the loop was busy meanwhile.
                                                          std::uint64_t expirations = 0;
                                                          // The read also resets the expiry count; without it
                                                          // the descriptor would stay readable and the loop
                                                          // would call again at once. If the timer was stopped
                                                          // or restarted since the loop saw it ready, the
                                                          // non-blocking read fails and no call is made.
                                                          if (read (c->fd, &expirations, sizeof expirations)
                                                                  == (ssize_t) sizeof expirations
                                                              && c->owner->isTimerRunning())
                                                              c->owner->timerCallback();
                                                      });
    }
    if (clock->fd < 0)
        return;
    itimerspec beat{};
    // The nanosecond field must stay below one second, hence the split: 1500 ms gives 1 s and
    // 500000000 ns.
    beat.it_interval.tv_sec = periodMs / 1000;
    beat.it_interval.tv_nsec = (long) (periodMs % 1000) * 1000000L;
    // The first expiry comes one full period from now. A zero it_value would disarm the timer,
    // which the minimum of 1 ms rules out.
    beat.it_value = beat.it_interval;
    timerfd_settime (clock->fd, 0, &beat, nullptr);
}

void LoopTimer::startTimerHz (int hz)
{
    // The division drops the fraction: 60 Hz gives 16 ms. Above 1000 Hz it gives 0, which
    // startTimer() raises to 1.
    if (hz > 0)
        startTimer (1000 / hz);
    else
        stopTimer();
}

void LoopTimer::stopTimer()
{
    if (periodMs == 0)
        return;
    periodMs = 0;
    if (clock != nullptr && clock->fd >= 0)
    {
        const itimerspec disarmed{};
        timerfd_settime (clock->fd, 0, &disarmed, nullptr);
    }
}
} // namespace mv
