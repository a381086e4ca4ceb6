// Built into the framework's own library (cmake/QuenbrelJuce.cmake), whose link options hand
// every call of juce::Timer::startTimerHz and juce::Timer::stopTimer made outside the
// framework's timer file to the two functions below (the linker's --wrap). They pass every
// call on, and keep aside the windows' redraw timers.
#include "WindowRedraws.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstring>
#include <typeinfo>
#include <utility>

extern "C"
{
    void __real__ZN4juce5Timer12startTimerHzEi (juce::Timer*, int);
    void __real__ZN4juce5Timer10startTimerEi (juce::Timer*, int);
    void __real__ZN4juce5Timer9stopTimerEv (juce::Timer*);
    void __wrap__ZN4juce5Timer12startTimerHzEi (juce::Timer* timer, int hz);
    void __wrap__ZN4juce5Timer10startTimerEi (juce::Timer* timer, int milliseconds);
    void __wrap__ZN4juce5Timer9stopTimerEv (juce::Timer* timer);
}

namespace mv::windowRedraws
{
namespace
{
struct RedrawTimer
{
    juce::Timer* timer = nullptr;
    int hz = 0;
};

/** Plain storage that needs no destruction: windows may go after the program's statics. A
    sixteenth window at once and more keep their timers running, as without this file. */
struct Registry
{
    std::array<RedrawTimer, 16> timers{};
    int size = 0;
    bool resting = false;
    /** The desktop's pointer watch (its timer, once seen), held back while resting: the
        interval it asked for, 0 when it was not running. */
    juce::Timer* desktop = nullptr;
    int desktopMs = 0;

    RedrawTimer* find (const juce::Timer* timer)
    {
        for (int i = 0; i < size; ++i)
            if (timers[(size_t) i].timer == timer)
                return &timers[(size_t) i];
        return nullptr;
    }
};

Registry registry;

/** Whether a timer is a window's redraw timer, told by its type's name (the framework keeps
    the type private). The type, once seen, is compared directly. */
bool isRedrawTimer (const juce::Timer& timer)
{
    // Timers of other threads may be stopped at the same time.
    static std::atomic<const std::type_info*> redrawType{ nullptr };
    const auto& type = typeid (timer);
    if (const auto* known = redrawType.load (std::memory_order_relaxed))
        return type == *known;
    static constexpr char suffix[] = "LinuxVBlankManagerE";
    const char* name = type.name();
    const auto length = std::strlen (name);
    if (length < sizeof suffix - 1 || std::strcmp (name + length - (sizeof suffix - 1), suffix) != 0)
        return false;
    redrawType.store (&type, std::memory_order_relaxed);
    return true;
}
/** Whether a timer is the desktop's: while any global mouse listener exists (every text field
    has one, to hear clicks outside it), it asks the X server where the pointer is ten times a
    second (fifty while it moves), to tell them of moves no window reports. */
bool isDesktopTimer (const juce::Timer& timer) { return typeid (timer) == typeid (juce::Desktop); }
} // namespace

void rest (bool resting)
{
    if (registry.resting == resting)
        return;
    registry.resting = resting;
    for (int i = 0; i < registry.size; ++i)
    {
        const auto& entry = registry.timers[(size_t) i];
        if (resting)
            __real__ZN4juce5Timer9stopTimerEv (entry.timer);
        else
            __real__ZN4juce5Timer12startTimerHzEi (entry.timer, entry.hz);
    }
    // The pointer watch rests too: a move over a window of the program ends the rest first.
    if (auto* desktop = registry.desktop)
    {
        if (resting)
        {
            registry.desktopMs = desktop->isTimerRunning() ? desktop->getTimerInterval() : 0;
            __real__ZN4juce5Timer9stopTimerEv (desktop);
        }
        else if (const int ms = std::exchange (registry.desktopMs, 0); ms > 0)
        {
            __real__ZN4juce5Timer10startTimerEi (desktop, ms);
        }
    }
}

bool isPointerWatchRunning() { return registry.desktop != nullptr && registry.desktop->isTimerRunning(); }

bool isResting() { return registry.resting; }

void paintPending()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}

int count() { return registry.size; }

int running()
{
    int n = 0;
    for (int i = 0; i < registry.size; ++i)
        n += registry.timers[(size_t) i].timer->isTimerRunning() ? 1 : 0;
    return n;
}
} // namespace mv::windowRedraws

using mv::windowRedraws::registry;

void __wrap__ZN4juce5Timer12startTimerHzEi (juce::Timer* timer, int hz)
{
    if (timer != nullptr && hz > 0 && mv::windowRedraws::isRedrawTimer (*timer))
    {
        if (auto* known = registry.find (timer))
        {
            // A window moved or changed screens while resting: its rate is kept for later.
            known->hz = hz;
            if (registry.resting)
                return;
        }
        else if (registry.size < (int) registry.timers.size())
        {
            // A new window paints at once, resting or not.
            registry.timers[(size_t) registry.size++] = { timer, hz };
        }
    }
    __real__ZN4juce5Timer12startTimerHzEi (timer, hz);
}

void __wrap__ZN4juce5Timer10startTimerEi (juce::Timer* timer, int milliseconds)
{
    if (timer != nullptr && mv::windowRedraws::isDesktopTimer (*timer))
    {
        registry.desktop = timer;
        if (registry.resting)
        {
            // Kept for the end of the rest.
            registry.desktopMs = milliseconds;
            return;
        }
    }
    __real__ZN4juce5Timer10startTimerEi (timer, milliseconds);
}

void __wrap__ZN4juce5Timer9stopTimerEv (juce::Timer* timer)
{
    if (timer != nullptr && timer == registry.desktop && registry.resting)
        registry.desktopMs = 0;
    // A window's redraw timer is stopped only as its window goes.
    if (timer != nullptr && mv::windowRedraws::isRedrawTimer (*timer))
        if (auto* known = registry.find (timer))
        {
            *known = registry.timers[(size_t) --registry.size];
            registry.timers[(size_t) registry.size] = {};
        }
    __real__ZN4juce5Timer9stopTimerEv (timer);
}
