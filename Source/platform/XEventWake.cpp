// Built into the framework's own library (cmake/QuenbrelJuce.cmake), whose link options hand the
// framework's call of its embedding hook, made for every event it reads, to the function below
// (the linker's --wrap). It passes every call on.
#include "XEventWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

extern "C"
{
    bool __real__ZN4juce22juce_handleXEmbedEventEPNS_13ComponentPeerEPv (juce::ComponentPeer*, void*);
    bool __wrap__ZN4juce22juce_handleXEmbedEventEPNS_13ComponentPeerEPv (juce::ComponentPeer* peer,
                                                                         void* event);
}

namespace mv::xEventWake
{
namespace
{
/** Plain storage that needs no destruction: events may come after the program's statics go. */
struct Registry
{
    Listener listener = nullptr;
    void* context = nullptr;
    unsigned long ignoredWindow = 0;
    int seen = 0;
};

Registry registry;
} // namespace

void setListener (Listener listener, void* context)
{
    registry.listener = listener;
    registry.context = context;
}

void removeListener (void* context)
{
    if (registry.context == context)
        setListener (nullptr, nullptr);
}

void ignoreWindow (unsigned long window) { registry.ignoredWindow = window; }

bool wakes (int eventType)
{
    // The core protocol's events tell of input or of a window's change, but for three: the two
    // that answer a copy of the program's own drawing, and a property changed (the window
    // manager's and the framework's own bookkeeping: the frame's edges, the window's state, the
    // time of the last input; a window shown, hidden or moved says so with events of its own).
    // An extension's (from LASTEvent on: the shared-memory image put in place after every
    // paint) tell of nothing the learner did.
    return eventType >= KeyPress && eventType < LASTEvent && eventType != GraphicsExpose
           && eventType != NoExpose && eventType != PropertyNotify;
}

int seenCount() { return registry.seen; }
} // namespace mv::xEventWake

using mv::xEventWake::registry;

bool __wrap__ZN4juce22juce_handleXEmbedEventEPNS_13ComponentPeerEPv (juce::ComponentPeer* peer, void* event)
{
    // Called with no peer and an event for every event read, and with a peer and no event when a
    // window goes.
    if (peer == nullptr && event != nullptr)
    {
        ++registry.seen;
        const auto& any = *static_cast<const XAnyEvent*> (event);
        // What happens to other programs' windows reaches the program as events of the root
        // window: they change none of its own (a window of its own uncovered says so itself).
        const bool ofTheRoot = any.display != nullptr && any.window == DefaultRootWindow (any.display);
        if (registry.listener != nullptr && mv::xEventWake::wakes (any.type) && !ofTheRoot
            && (registry.ignoredWindow == 0 || any.window != registry.ignoredWindow))
            registry.listener (registry.context);
    }
    return __real__ZN4juce22juce_handleXEmbedEventEPNS_13ComponentPeerEPv (peer, event);
}
