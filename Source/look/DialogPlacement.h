#pragma once

/** Keeps a dialog window on its screen, title bar included.

    A dialog that grows (the settings dialog when the organ section shows, a resized browser)
    keeps its top edge and pushes its bottom off the screen; the window manager then moves it
    back behind the framework's back, and for a while the framework places lists and reads
    clicks by a window position that is no longer true. The guard moves the window itself,
    before any window manager has to: when it starts and whenever the window changes size, the
    window is shifted up (or down) so that its frame lies within the screen's usable area. A
    window the learner moves is left where they put it.

    Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
/** The height of the frame the window manager puts around a window with a native title bar:
    what it says once it has said it, else a title bar's worth. */
int nativeFrameHeight (const juce::Component& window);

/** Places the window within its screen now and after every change of its size, until it goes. */
void keepOnScreen (juce::Component& window);
} // namespace mv
