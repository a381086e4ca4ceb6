/*
 * Listens on a private X connection whose socket the JUCE event loop polls. The constructor
 * selects the events and registers readEvents(), which drains them and calls onChange. A null
 * connection marks a watch that never started.
 */
#include "WindowStateWatch.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace mv
{
struct WindowStateWatch::Connection
{
    Display* display = nullptr;
    int fd = -1;
};

WindowStateWatch::WindowStateWatch (unsigned long windowToWatch, std::function<void()> changed)
    : window (windowToWatch)
    , onChange (std::move (changed))
{
#if JUCE_LINUX || JUCE_BSD
    if (window == 0)
        return;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    // Any number of clients may ask for these events on one window; the framework's own
    // connection keeps receiving them as before.
    XSelectInput (display, (Window) window,
                  ExposureMask | StructureNotifyMask | VisibilityChangeMask | FocusChangeMask);
    // XSelectInput only queues its request; without the flush it could sit unsent while the loop
    // waits for events.
    XFlush (display);

    connection = std::make_unique<Connection>();
    connection->display = display;
    connection->fd = ConnectionNumber (display);
    juce::LinuxEventLoop::registerFdCallback (connection->fd, [this] (int) { readEvents(); });
#endif
}

WindowStateWatch::~WindowStateWatch()
{
    if (connection == nullptr)
        return;
    // Unregistered before closing, so the loop is not left polling a closed descriptor.
    juce::LinuxEventLoop::unregisterFdCallback (connection->fd);
    XCloseDisplay (connection->display);
}

void WindowStateWatch::readEvents()
{
    if (connection == nullptr)
        return;
    bool changed = false;
    // Emptied fully, because events already in Xlib's queue no longer make the socket readable;
    // three read here give one onChange.
    while (XPending (connection->display) > 0)
    {
        XEvent event;
        XNextEvent (connection->display, &event);
        changed = true;
    }
    if (changed && onChange)
        onChange();
}
} // namespace mv
