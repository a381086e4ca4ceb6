#pragma once

/** A timer that runs one action once, some time after it was started; starting it again
    replaces the pending run. Its owner keeps it as a member, so it can never fire after the
    owner is gone, and nothing is left behind when the program quits before it fires (a
    juce::Timer::callAfterDelay would stay allocated until then). Message thread only. */

#include <juce_events/juce_events.h>

#include <functional>

namespace mv
{
class OneShotTimer final : private juce::Timer
{
public:
    OneShotTimer() = default;
    ~OneShotTimer() override { stopTimer(); }

    void start (int milliseconds, std::function<void()> newAction)
    {
        action = std::move (newAction);
        startTimer (juce::jmax (1, milliseconds));
    }

    void cancel() { stopTimer(); }
    bool isPending() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        if (action)
            action();
    }

    std::function<void()> action;

    JUCE_DECLARE_NON_COPYABLE (OneShotTimer)
};
} // namespace mv
