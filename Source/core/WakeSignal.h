#pragma once

/** Wakes the message thread from any thread: a MIDI or microphone thread calls notify(), and
    the message thread runs the action soon after, once for any number of notifies.

    The notifying side takes no lock and allocates nothing (it writes to an eventfd that the
    framework's event loop watches), so it may be called where a real-time thread must not
    wait. Notifies pass only while the signal is armed: the receiver arms it when it wants to
    hear of the next one (a screen that rests while nothing happens), and a busy receiver costs
    its senders nothing but one atomic exchange.

    Without an event loop (no message manager) or an eventfd, nothing is ever delivered: the
    receiver then finds the work at its next look. The action is set and run on the message
    thread only. */

#include <atomic>
#include <functional>

namespace mv
{
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();

    /** Message thread: what runs when a notify arrives. */
    void setAction (std::function<void()> newAction) { action = std::move (newAction); }

    /** Any thread: the next notify() wakes the message thread. */
    void arm() noexcept { armed.store (true, std::memory_order_release); }

    /** Any thread: wakes the message thread when armed (and disarms). */
    void notify() noexcept;

    /** Message thread: runs what notifies have left waiting (the event loop calls it). */
    void deliver();

private:
    int fd = -1;
    std::atomic<bool> armed{ false };
    std::function<void()> action;

    WakeSignal (const WakeSignal&) = delete;
    WakeSignal& operator= (const WakeSignal&) = delete;
};
} // namespace mv
