#pragma once

/** The queue of timed three-byte messages from the message thread to the audio thread.

    Any number of writers post (each holds a spin lock while it writes one slot); one reader, the
    audio thread, drains every waiting message at the start of a block without taking a lock.
    4096 slots, of which at most 4095 hold messages; a message posted into a full ring is dropped.
*/

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace mv
{
struct SoundCommand
{
    double time = 0.0;       // milliseconds, on the clock the audio thread places messages by
    std::uint8_t status = 0; // high nibble the kind (0x90, 0x80, 0xB0), low nibble the channel - 1
    std::uint8_t data1 = 0;  // note or controller number, 0..127
    std::uint8_t data2 = 0;  // velocity or value, 0..127
};

class SoundCommandRing
{
public:
    static constexpr int slotCount = 4096;

    /** Any thread but the audio thread. False (message dropped) when the ring is full. */
    bool post (const SoundCommand& command) noexcept
    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 < 1)
            return false;
        slots[(size_t) (size1 > 0 ? start1 : start2)] = command;
        fifo.finishedWrite (1);
        return true;
    }

    /** Audio thread: hands every waiting message, oldest first, to handle, then frees their slots.
        Returns how many were read. */
    template <typename Handler>
    int drain (Handler&& handle) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        for (int i = 0; i < size1; ++i)
            handle (slots[(size_t) (start1 + i)]);
        for (int i = 0; i < size2; ++i)
            handle (slots[(size_t) (start2 + i)]);
        fifo.finishedRead (size1 + size2);
        return size1 + size2;
    }

    int waiting() const noexcept { return fifo.getNumReady(); }

    /** The index-th waiting message (0 = oldest), left in the ring; index < waiting(). For tests
        and diagnostics, while the audio thread is not draining. */
    SoundCommand peek (int index) const noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (index + 1, start1, size1, start2, size2);
        return slots[(size_t) (index < size1 ? start1 + index : start2 + index - size1)];
    }

private:
    std::array<SoundCommand, slotCount> slots{};
    juce::AbstractFifo fifo{ slotCount };
    juce::SpinLock writerLock;
};
} // namespace mv
