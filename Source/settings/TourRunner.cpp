/*
 * Walks through a tour's steps by index, passing over those whose target the predicate given to
 * start rejects. start looks for the first available step; next, previous and notify move from
 * there, and the run ends when nothing available follows or when skip or finish is called. State
 * and index are both set before onChanged is called, so a listener reads the new position. The
 * tour is held by pointer, so it must outlive its use here.
 */
#include "TourRunner.h"

namespace mv::tutorial
{
void Runner::changed()
{
    if (onChanged)
        onChanged();
}

void Runner::start (const Tour* tourToRun, std::function<bool (const Step&)> predicate)
{
    tour = tourToRun;
    isAvailable = std::move (predicate);
    state = Outcome::running;
    index = -1;
    if (tour == nullptr || tour->steps.empty())
        state = Outcome::finished;
    else
    {
        index = nextStep (0);
        if (index < 0)
            state = Outcome::finished;
    }
    changed();
}

const Step* Runner::currentStep() const
{
    if (state != Outcome::running || tour == nullptr || index < 0 || index >= (int) tour->steps.size())
        return nullptr;
    return &tour->steps[(size_t) index];
}

bool Runner::isStepAvailable (int stepIndex) const
{
    if (tour == nullptr || stepIndex < 0 || stepIndex >= (int) tour->steps.size())
        return false;
    const auto& step = tour->steps[(size_t) stepIndex];
    // A step that names no target needs nothing on screen, so it is available even without a
    // predicate; a step with a target then counts as unavailable.
    if (step.target == nullptr || *step.target == 0)
        return true;
    return isAvailable && isAvailable (step);
}

int Runner::nextStep (int from) const
{
    if (tour == nullptr)
        return -1;
    for (int i = juce::jmax (0, from); i < (int) tour->steps.size(); ++i)
        if (isStepAvailable (i))
            return i;
    return -1;
}

int Runner::previousStep (int from) const
{
    if (tour == nullptr)
        return -1;
    for (int i = juce::jmin (from, (int) tour->steps.size() - 1); i >= 0; --i)
        if (isStepAvailable (i))
            return i;
    return -1;
}

// Counts from the start at each call: with step 1 of 0..3 unavailable and index 2, the number is
// 2. The minimum of 1 covers index -1 and a current step that has just vanished.
int Runner::stepNumber() const
{
    int number = 0;
    for (int i = 0; i <= index; ++i)
        if (isStepAvailable (i))
            ++number;
    return juce::jmax (1, number);
}

int Runner::stepCount() const
{
    if (tour == nullptr)
        return 0;
    int count = 0;
    for (int i = 0; i < (int) tour->steps.size(); ++i)
        if (isStepAvailable (i) || i == index)
            ++count;
    return count;
}

bool Runner::hasPrevious() const { return state == Outcome::running && previousStep (index - 1) >= 0; }

bool Runner::isLast() const { return state == Outcome::running && nextStep (index + 1) < 0; }

void Runner::next()
{
    if (state != Outcome::running)
        return;
    index = nextStep (index + 1);
    if (index < 0)
        state = Outcome::finished;
    changed();
}

void Runner::previous()
{
    if (state != Outcome::running)
        return;
    const int target = previousStep (index - 1);
    // With nothing available before, the runner stays where it is and no change is announced.
    if (target >= 0)
    {
        index = target;
        changed();
    }
}

void Runner::skip()
{
    if (state != Outcome::running)
        return;
    state = Outcome::skipped;
    index = -1;
    changed();
}

void Runner::notify (int event)
{
    const auto* step = currentStep();
    if (step == nullptr)
        return;
    if ((event == notePlayed && step->wait == Wait::note)
        || (event == playbackStarted && step->wait == Wait::playback))
        next();
}

void Runner::skipUnavailable()
{
    if (state != Outcome::running)
        return;
    if (isStepAvailable (index))
        return;
    // Moves forward only: when the last step vanishes the tour finishes, even if earlier steps are
    // still available.
    next();
}

// Takes the index as given, available or not, and leaves the state alone; currentStep gives null
// for an index past the end.
void Runner::goTo (int stepIndex)
{
    if (stepIndex < 0)
    {
        state = Outcome::finished;
        index = -1;
    }
    else
        index = stepIndex;
    changed();
}

void Runner::finish (Outcome outcome)
{
    state = outcome;
    index = -1;
    changed();
}
} // namespace mv::tutorial
