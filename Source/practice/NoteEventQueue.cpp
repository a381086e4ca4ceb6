/*
 * Carries events through a ring and repairs what a full ring loses. push() records each event in
 * the sending device's state even when it cannot queue it, and pop() records what it hands out.
 * When the ring is empty, reconcile() compares the two records and makes up the missing events,
 * one per call, so the reader should pop until it gets false.
 */
#include "NoteEventQueue.h"

#include <cmath>

namespace mv
{
NoteEventQueue::NoteEventQueue() = default;

int NoteEventQueue::bankOf (const NoteEvent& event) noexcept
{
    // The pedalboard is tested first, so a pedal note played on the screen goes to bank 2, not 1.
    if (event.pedalboard || event.division == 3)
        return 2;
    if (event.fromKeys)
        return 1;
    if (event.division >= 0 && event.division <= 2)
        return 3 + event.division;
    return 0;
}

int NoteEventQueue::expressionValue (float value) noexcept
{
    // A value of 0.5 gives 63.5, which rounds to 64.
    const float scaled = std::nearbyint (value * 127.0f); // the default rounding mode: ties to even
    if (!(scaled >= 0.0f))                                // also catches NaN
        return 0;
    return scaled >= 127.0f ? 127 : static_cast<int> (scaled);
}

void NoteEventQueue::applyTo (Banks& banks, const NoteEvent& event) noexcept
{
    // std::bitset::set() throws for an index out of range, which would end the program in a
    // noexcept function.
    if (event.note < 0 || event.note > 127)
        return;
    banks[static_cast<size_t> (bankOf (event))].set (static_cast<size_t> (event.note), event.on);
}

bool NoteEventQueue::push (const NoteEvent& event, int device)
{
    const juce::SpinLock::ScopedLockType lock (writeLock);
    auto& state = devices[static_cast<size_t> (juce::jlimit (0, deviceCount - 1, device))];

    // The writers' state follows every event, queued or not: that is what repairs a drop.
    if (event.sustain)
        state.sustain = event.on;
    else if (event.expression)
        lastExpression = expressionValue (event.value);
    else
        applyTo (state.held, event);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 < 1)
    {
        overflowCount.fetch_add (1, std::memory_order_relaxed);
        return false;
    }
    slots[static_cast<size_t> (start1)] = event;
    fifo.finishedWrite (1);
    return true;
}

bool NoteEventQueue::pop (NoteEvent& out)
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (1, start1, size1, start2, size2);
    // Only an empty ring may be reconciled: the writers' record runs ahead of waiting events, and
    // comparing sooner would release notes whose note-offs are still queued.
    if (size1 < 1)
        return reconcile (out);

    out = slots[static_cast<size_t> (start1)];
    fifo.finishedRead (1);

    if (out.sustain)
        readSustain = out.on;
    else if (out.expression)
        readExpression = expressionValue (out.value);
    else
        applyTo (readHeld, out);
    return true;
}

bool NoteEventQueue::reconcile (NoteEvent& out)
{
    const juce::SpinLock::ScopedLockType lock (writeLock);

    // Something arrived since the empty read: hand it out on the next call, in order.
    if (fifo.getNumReady() > 0)
        return false;

    for (int bank = 0; bank < bankCount; ++bank)
    {
        NoteSet stillHeld;
        for (const auto& device : devices)
            stillHeld |= device.held[static_cast<size_t> (bank)];

        auto& told = readHeld[static_cast<size_t> (bank)];
        // With 60 and 64 told and only 64 still held by some device, 60 is stale. A note held but
        // never told is not, so a lost note-on is not replayed.
        const NoteSet stale = told & ~stillHeld;
        if (stale.none())
            continue;

        int note = 0;
        while (!stale.test (static_cast<size_t> (note)))
            ++note;

        out = NoteEvent{};
        out.note = note;
        out.value = 0.0f;
        out.on = false;
        out.fromKeys = bank == 1;
        out.pedalboard = bank == 2;
        out.division = static_cast<std::int8_t> (bank == 2 ? 3 : (bank >= 3 ? bank - 3 : -1));
        told.reset (static_cast<size_t> (note));
        return true;
    }

    bool anySustain = false;
    for (const auto& device : devices)
        anySustain = anySustain || device.sustain;

    if (anySustain != readSustain)
    {
        out = NoteEvent{};
        out.sustain = true;
        out.on = anySustain;
        readSustain = anySustain;
        return true;
    }

    if (lastExpression >= 0 && lastExpression != readExpression)
    {
        out = NoteEvent{};
        out.expression = true;
        out.on = true;
        // Dividing by 127 survives the way back: expressionValue() turns 64 / 127 into 64 again.
        out.value = static_cast<float> (lastExpression) / 127.0f;
        readExpression = lastExpression;
        return true;
    }

    return false;
}

// The reader's record is left alone on purpose: the difference is what makes reconcile() send the
// releases.
void NoteEventQueue::clearDevice (int device)
{
    const juce::SpinLock::ScopedLockType lock (writeLock);
    auto& state = devices[static_cast<size_t> (juce::jlimit (0, deviceCount - 1, device))];
    for (auto& set : state.held)
        set.reset();
    state.sustain = false;
}
} // namespace mv
