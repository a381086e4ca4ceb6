#pragma once

/** Keyboard focus that survives window changes.

    The framework hands a component the keyboard focus only while its window is the active one,
    and under a window manager a window that was not used last cannot take the focus back by
    itself: a dialog that just closed, a window not yet focused after it opened. The focus then
    lands on whatever the window held before (a button), and the learner's keys go nowhere until
    they click.

    takeFocusOnActivation gives the focus at once when it can, and remembers the wish: when the
    component's window becomes active, or the framework falls back on the window itself (which
    it also does late, when the window manager's word that the window is active arrives after
    the focus was given), the focus goes to the component. The wish ends when the learner puts
    the focus on something else of the window, when the component is hidden or goes, or when a
    newer wish replaces it. Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
void takeFocusOnActivation (juce::Component& component);
} // namespace mv
