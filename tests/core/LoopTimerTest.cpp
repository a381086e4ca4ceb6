#include "core/LoopTimer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace
{
struct Counting : mv::LoopTimer
{
    std::function<void()> onTick;
    int ticks = 0;
    void timerCallback() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
};

void runLoop (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace

TEST (LoopTimer, TicksThroughTheEventLoopUntilStopped)
{
    Counting timer;
    runLoop (30);
    EXPECT_EQ (timer.ticks, 0) << "not started";

    timer.startTimer (10);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 10);
    runLoop (200);
    EXPECT_GE (timer.ticks, 5);
    EXPECT_LE (timer.ticks, 21);

    timer.startTimerHz (4);
    EXPECT_EQ (timer.getTimerInterval(), 250);

    // A timer stopped from its own callback ticks no more, even with periods gone by.
    timer.startTimer (5);
    timer.onTick = [&timer] { timer.stopTimer(); };
    const int before = timer.ticks;
    runLoop (100);
    EXPECT_EQ (timer.ticks, before + 1);
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 0);

    timer.onTick = {};
    timer.startTimerHz (0);
    runLoop (50);
    EXPECT_EQ (timer.ticks, before + 1);
}

TEST (LoopTimer, ATimerDeletedByAnotherOneDueAtTheSameTimeIsNotCalled)
{
    // Both fall due while the loop is busy; the first to run deletes the other, whose call the
    // loop may already have picked.
    for (int round = 0; round < 2; ++round)
    {
        auto first = std::make_unique<Counting>();
        auto second = std::make_unique<Counting>();
        auto* deleter = round == 0 ? first.get() : second.get();
        auto& victim = round == 0 ? second : first;
        deleter->onTick = [&victim] { victim.reset(); };
        first->startTimer (5);
        second->startTimer (5);
        juce::Thread::sleep (20);
        runLoop (30);
        EXPECT_EQ (victim, nullptr);
        EXPECT_GE (deleter->ticks, 1);
    }
}
