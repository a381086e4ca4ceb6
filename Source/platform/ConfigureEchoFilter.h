#pragma once

/** The window manager's echoes of a window's unchanged place, kept from the framework.

    The framework lets go of a window's paint image after three seconds without painting. When
    it paints again it makes a new image and asks the X server to put the window where it
    already is (it has its reasons: a new image can make it read a wrong place). The window
    manager answers that request, as every request to move or resize a window it manages, with
    a synthetic ConfigureNotify giving the window's place; the framework takes any
    ConfigureNotify of a window with a title bar for a drag of that title bar and closes the
    pop-up list open over it. The first paint after a rest is the list box's own repaint as it
    opens: a list opened on a window that had rested closed again 25 to 120 ms later, or before
    it showed, whether the click was quick or held.

    startConfigureEchoFilter drops, as the X library takes them from the connection, the
    synthetic ConfigureNotify events that give one of the program's windows exactly the place
    and size the framework already has for it. Those carry no news: the framework would only
    read the same place back and close the open list. A window really moved or resized (its
    title bar dragged, a place the window manager chose itself) is reported as before. Message
    thread only; nothing on other systems. */

namespace mv
{
/** Starts filtering the framework's X connection, once for the program's life; later calls do
    nothing. */
void startConfigureEchoFilter();
} // namespace mv
