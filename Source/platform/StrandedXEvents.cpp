// The framework's X11 declarations (its display and lock) come with the X headers, whose macros
// (None, Bool, Status …) would break other code: this file alone asks for them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "StrandedXEvents.h"
#include "XEventWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
class StrandedXEventWatch final : public juce::DeletedAtShutdown
{
public:
    ~StrandedXEventWatch() override
    {
        if (wakeWindow != 0)
            if (auto* display = frameworkDisplay())
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XDestroyWindow (display, wakeWindow);
            }
        clearSingletonInstance();
    }

    void start() { started = true; }

    void checkNow()
    {
        if (started)
            check();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (StrandedXEventWatch)

private:
    StrandedXEventWatch() = default;

    static ::Display* frameworkDisplay()
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }

    void check()
    {
        auto* display = frameworkDisplay();
        if (display == nullptr)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // QueuedAlready counts what the library holds, without reading from or writing to the
        // server.
        if (XEventsQueued (display, QueuedAlready) == 0)
            return;
        if (wakeWindow == 0)
        {
            // A window of our own that no component owns: the framework reads its events and
            // leaves them alone.
            XSetWindowAttributes attributes{};
            wakeWindow = XCreateWindow (display, DefaultRootWindow (display), -1, -1, 1, 1, 0, CopyFromParent,
                                        InputOnly, CopyFromParent, 0, &attributes);
            wakeAtom = XInternAtom (display, "QUENBREL_WAKE_UP", False);
            // Its messages hand on events already counted: they are no input of their own.
            xEventWake::ignoreWindow (wakeWindow);
        }
        if (wakeWindow == 0)
            return;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = wakeWindow;
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        XSendEvent (display, wakeWindow, False, NoEventMask, &event);
        XFlush (display);
    }

    bool started = false;

    ::Window wakeWindow = 0;
    Atom wakeAtom = 0;
};

JUCE_IMPLEMENT_SINGLETON (StrandedXEventWatch)
} // namespace

void startStrandedXEventWatch() { StrandedXEventWatch::getInstance()->start(); }

void checkStrandedXEventsNow()
{
    if (auto* watch = StrandedXEventWatch::getInstanceWithoutCreating())
        watch->checkNow();
}
#else
void startStrandedXEventWatch() {}
void checkStrandedXEventsNow() {}
#endif
} // namespace mv
