#pragma once

/** The framework's redraw timers, stopped while the program rests.

    On Linux every window of the framework has a timer of its own that paints what waits to be
    painted at the screen's refresh rate (100 times a second where the screen gives none, as
    under Xvfb), for the window's whole life: a program left open would wake a hundred times a
    second to find nothing to paint. The framework offers no way to stop it, so the program
    takes it in hand where the framework starts and stops its timers (the link step hands
    those two calls to this file first) and knows each window's redraw timer by its type.

    While the program rests (rest (true)) the redraw timers stand still; what still asks to be
    painted meanwhile is painted by paintPending(), which the resting owner calls on its own
    slow beat, and rest (false) starts them all again at their rate. A window opened while
    resting gets its timer at once. Where the framework's redraw timer is not found (another
    framework version or platform), nothing changes: its timers simply keep running.

    The desktop's watch of the pointer rests with them: while any global mouse listener exists
    (every text field has one, to hear clicks outside itself), the framework asks the X server
    where the pointer is ten times a second, for moves no window reports. A move over a window
    of the program ends the rest before anything needs it.

    Message thread only. */

namespace mv::windowRedraws
{
/** Stops (true) or starts again (false) the redraw timer of every window. */
void rest (bool resting);

bool isResting();

/** Paints at once whatever waits to be painted in every window. */
void paintPending();

/** Redraw timers known (one per window on Linux) and how many of them run now. */
int count();
int running();

/** Whether the desktop's pointer watch runs now (false before it was ever started). */
bool isPointerWatchRunning();
} // namespace mv::windowRedraws
