#pragma once

/** A timer that the message thread's event loop runs itself, for the timers that matter while
    the program rests.

    The framework's timers are counted down by a thread of their own, which wakes at least ten
    times a second and twice more for every callback it posts. This one is a kernel timer
    (timerfd) that the event loop watches like any file: a callback costs one wake-up of the
    message thread and nothing else, and a stopped timer costs nothing. It offers the same
    calls as juce::Timer, so a class can take it instead.

    Without an event loop (no message manager) it never fires, as the framework's timers do
    not; callers may then call timerCallback() themselves. Message thread only. */

#include <memory>

namespace mv
{
class LoopTimer
{
public:
    LoopTimer() = default;
    virtual ~LoopTimer();

    /** Calls timerCallback() every intervalMs (at least 1), counted from now: a running
        timer starts over. */
    void startTimer (int intervalMs);
    /** startTimer (1000 / hz); stops it when hz is not positive. */
    void startTimerHz (int hz);
    void stopTimer();

    bool isTimerRunning() const noexcept { return periodMs > 0; }
    int getTimerInterval() const noexcept { return periodMs; }

    virtual void timerCallback() = 0;

private:
    /** The timer's file, and whether its owner still lives: a callback the loop has already
        picked when the owner goes must find nothing to call. */
    struct Clock;
    std::shared_ptr<Clock> clock;
    int periodMs = 0;

    LoopTimer (const LoopTimer&) = delete;
    LoopTimer& operator= (const LoopTimer&) = delete;
};
} // namespace mv
