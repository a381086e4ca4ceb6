#pragma once

/** Decides which step of a tour is current: skips steps whose target cannot be found, moves on
    at Next or at an event the step waits for, goes back, or ends the tour. Availability is asked
    anew at every call, so numbers and counts follow the live window. Message thread. */

#include "Tour.h"

#include <functional>

namespace mv::tutorial
{
class Runner
{
public:
    enum class Outcome
    {
        idle = 0,
        running = 1,
        finished = 2,
        skipped = 3
    };

    /** Events from the main screen. */
    enum Event
    {
        notePlayed = 0,
        playbackStarted = 1
    };

    /** Called after every change of step or status. */
    std::function<void()> onChanged;

    void start (const Tour* tourToRun, std::function<bool (const Step&)> predicate);

    const Tour* getTour() const noexcept { return tour; }
    Outcome getState() const noexcept { return state; }
    int getIndex() const noexcept { return index; }

    /** The current step while running, else null. */
    const Step* currentStep() const;
    /** Available steps up to and including the current one, at least 1. */
    int stepNumber() const;
    /** Steps that are available or current; 0 without a tour. */
    int stepCount() const;
    bool hasPrevious() const;
    bool isLast() const;

    void next();
    void previous();
    void skip();
    void notify (int event);
    /** Moves on when the current step has become unavailable. */
    void skipUnavailable();

    /** First available index at or after from; -1 when none. */
    int nextStep (int from) const;
    /** Last available index at or before from and not below 0; -1 when none. */
    int previousStep (int from) const;
    bool isStepAvailable (int stepIndex) const;

    void goTo (int stepIndex);
    void finish (Outcome outcome);

private:
    void changed();

    const Tour* tour = nullptr;
    std::function<bool (const Step&)> isAvailable;
    int index = -1;
    Outcome state = Outcome::idle;
};
} // namespace mv::tutorial
