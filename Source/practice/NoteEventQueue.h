#pragma once

/** The bounded queue that carries every input event to the message thread.

    Producers (the MIDI input thread, the message thread for the on-screen and computer keyboards,
    the microphone's thread) push; the message thread alone pops. Writers share a spin lock held
    for a few instructions; the queue never allocates after construction. When the ring is full
    the event is dropped and counted.

    So that a dropped event never leaves a note sounding, the queue also follows, per producing
    device, which notes are held, whether the sustain pedal is down and the last expression
    value, and keeps a copy of what the reader has been told. Once the ring has run empty, pop()
    hands out the releases, sustain state and expression value the reader missed. A dropped
    note-on is simply lost; it cannot hang anything.

    Device numbers: 0 the on-screen and computer keyboards and the microphone, 1 to 7 MIDI inputs.
*/

#include "NoteEvent.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <bitset>

namespace mv
{
class NoteEventQueue
{
public:
    static constexpr int capacity = 1024; // one slot stays free: at most 1023 events wait
    static constexpr int deviceCount = 8;
    static constexpr int bankCount = 6;

    using NoteSet = std::bitset<128>;
    using Banks = std::array<NoteSet, bankCount>;

    NoteEventQueue();

    /** Any thread. Returns true when the event was queued, false when it was dropped. */
    bool push (const NoteEvent& event, int device);

    /** Message thread only. False when there is nothing to hand out. */
    bool pop (NoteEvent& out);

    /** Message thread. Forgets what the device holds; the next pops release those notes. */
    void clearDevice (int device);

    /** Events dropped because the ring was full. Any thread. */
    int overflows() const noexcept { return overflowCount.load (std::memory_order_relaxed); }

    /** Which of the six held-note banks an event belongs to (0 MIDI without division and the
        microphone, 1 screen keys, 2 pedalboard, 3 to 5 great, swell, positive). */
    static int bankOf (const NoteEvent& event) noexcept;

    /** An expression value 0..1 as the controller value 0..127 (nearest, ties to even). */
    static int expressionValue (float value) noexcept;

private:
    struct DeviceState
    {
        Banks held;
        bool sustain = false;
    };

    bool reconcile (NoteEvent& out);
    static void applyTo (Banks& banks, const NoteEvent& event) noexcept;

    juce::AbstractFifo fifo{ capacity };
    std::array<NoteEvent, capacity> slots{};
    juce::SpinLock writeLock;
    std::atomic<int> overflowCount{ 0 };

    // Writers' state, guarded by writeLock.
    std::array<DeviceState, deviceCount> devices{};
    int lastExpression = -1;

    // What the reader has been told; message thread only (read under writeLock when reconciling).
    Banks readHeld{};
    bool readSustain = false;
    int readExpression = -1;

    JUCE_DECLARE_NON_COPYABLE (NoteEventQueue)
};
} // namespace mv
