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

    startStrandedXEventWatch checks the library's queue fifty times a second (a count, with no
    request to the server) and, when events wait there, sends the program a harmless message
    through the server, so that the socket becomes readable and the framework reads the queue
    in order. While the screen rests, the screen's own slow beat checks instead
    (checkStrandedXEventsNow). Message thread only; nothing on other systems. */

namespace mv
{
/** Starts the watch, once for the program's life; later calls do nothing. */
void startStrandedXEventWatch();

/** While the screen rests the watch's own timer stands still (the screen calls
    checkStrandedXEventsNow on its beat instead); nothing before the watch is started. */
void paceStrandedXEventWatch (bool resting);

/** Checks the queue once, now; nothing before the watch is started. */
void checkStrandedXEventsNow();
} // namespace mv
