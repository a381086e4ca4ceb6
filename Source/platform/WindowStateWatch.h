#pragma once

/** Hears the X server change what a window shows when no input comes with it: the window
    uncovered or covered, resized, mapped, given or robbed of the focus.

    The program's windows are painted by the framework, which hears these too but tells nobody:
    a screen that rests (its redraw timer stopped) must know at once that it has something to
    paint. This opens a connection of its own to the server (the display named by DISPLAY),
    asks it for the window's structure, exposure, visibility and focus events, and calls
    onChange from the event loop, once for the events read together. A window the server does
    not know, or no server, gives a watch that never calls. Message thread only; nothing on
    other systems. */

#include <functional>
#include <memory>

namespace mv
{
class WindowStateWatch
{
public:
    /** window: the X window (the framework peer's native handle). */
    WindowStateWatch (unsigned long window, std::function<void()> onChange);
    ~WindowStateWatch();

    unsigned long getWindow() const noexcept { return window; }
    bool isWatching() const noexcept { return connection != nullptr; }

private:
    void readEvents();

    struct Connection;
    const unsigned long window;
    std::function<void()> onChange;
    std::unique_ptr<Connection> connection;

    WindowStateWatch (const WindowStateWatch&) = delete;
    WindowStateWatch& operator= (const WindowStateWatch&) = delete;
};
} // namespace mv
