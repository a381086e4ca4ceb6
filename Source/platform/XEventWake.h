#pragma once

/** Every event the framework reads from the X server for one of the program's windows, told to
    one listener before the framework handles it: a key, the pointer, a window uncovered,
    resized, focused or closed, a dialog's as much as the main window's.

    The main screen rests while nothing moves, its timers and the windows' redraw timers
    stopped, whatever windows are open; the program then sleeps in the framework's wait on the
    server's connection and this wakes it for whatever reaches any window. The server's own
    acknowledgements of the program's drawing (an image put in place) are no change: they come
    after every paint, and would keep a screen that paints once from ever resting; nor are
    changes of a window's properties, the window manager's bookkeeping, nor what happens to
    other programs' windows (told as events of the root window).

    The framework hands every event it reads to its embedding hook first; the link step hands
    that call to this file (like the redraw timers, see WindowRedraws.h), which passes it on.
    Message thread only; nothing is told on other systems. */

namespace mv::xEventWake
{
using Listener = void (*) (void* context);

/** The one listener, in place of any other. */
void setListener (Listener listener, void* context);

/** No listener any more, when the one there is has this context (its owner goes; a newer owner
    may have taken its place already). */
void removeListener (void* context);

/** Events of this window tell the listener nothing: a window of the program's own that only
    nudges the framework into reading (StrandedXEvents.h). */
void ignoreWindow (unsigned long window);

/** Whether an event of this X type (the first field of every X event) changes anything the
    learner sees or does. */
bool wakes (int eventType);

/** Events seen since the program started (tests). */
int seenCount();
} // namespace mv::xEventWake
