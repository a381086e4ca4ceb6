#pragma once

/** Input events left waiting in the X client library's queue, handed to the framework.

    The framework reads the X server's events only when the connection's socket becomes
    readable. Any request that waits for a reply (where the pointer is, which window has the
    focus, whether a window is minimised: the framework asks these from its timers, its pop-up
    menus and its tooltips) reads whatever events have arrived meanwhile into the library's own
    queue; the socket is then empty and the framework does not look at that queue again until
    the server sends something more. Over a busy main screen that comes within a frame; over a
    dialog nothing may come until the learner moves the mouse again: a click on a list box
    opens nothing, and the next key (Escape) arrives together with the stranded click, before
    the list it asks for, and closes the whole dialog.

    checkStrandedXEventsNow counts the library's queue (a count, with no request to the server)
    and, when events wait there, sends the program a harmless message through the server, so
    that the socket becomes readable and the framework reads the queue in order. The main
    screen calls it on every tick, at its full rate while anything moves and on its slow beat
    while it rests: no timer of its own wakes the program, which otherwise sleeps on the
    server's connection (XEventWake.h). Message thread only; nothing on other systems. */

namespace mv
{
/** Allows the checks, once for the program's life; later calls do nothing. */
void startStrandedXEventWatch();

/** Checks the queue once, now; nothing before the watch is started. */
void checkStrandedXEventsNow();
} // namespace mv
