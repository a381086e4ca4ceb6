#include "platform/XEventWake.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

// Last: their macros (None, Bool …) would break the headers above.
#include <X11/X.h>
#include <X11/Xlib.h>

// What the learner does and what another program does to a window wake the resting screen; the
// server's answers to the program's own drawing must not, or a screen that paints once on its
// resting beat would never rest again.
TEST (XEventWake, InputAndWindowChangesWakeDrawingAcknowledgementsDoNot)
{
    for (const int type : { KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify, EnterNotify,
                            LeaveNotify, FocusIn, FocusOut, Expose, VisibilityNotify, UnmapNotify, MapNotify,
                            ConfigureNotify, SelectionNotify, ClientMessage, MappingNotify })
        EXPECT_TRUE (mv::xEventWake::wakes (type)) << "type " << type;
    // GraphicsExpose and NoExpose answer a copy the program drew; a property changed is the
    // window manager's bookkeeping; from LASTEvent on, an extension's events (the shared-memory
    // image put in place after each paint: base + 0).
    for (const int type : { GraphicsExpose, NoExpose, PropertyNotify, LASTEvent, LASTEvent + 1, 100, 0, 1 })
        EXPECT_FALSE (mv::xEventWake::wakes (type)) << "type " << type;
}

// The framework hands each event it reads to its embedding hook; here the hook is called as the
// framework calls it, with no server.
TEST (XEventWake, TheFrameworksHookTellsTheListenerAndALeavingOwnerRemovesOnlyItsOwn)
{
    int older = 0, newer = 0;
    const auto count = [] (void* counter) { ++*static_cast<int*> (counter); };
    const auto read = [] (int type, unsigned long window = 12345) // no window of the program
    {
        XEvent event{};
        event.xany.type = type;
        event.xany.window = window;
        return juce::juce_handleXEmbedEvent (nullptr, &event);
    };

    mv::xEventWake::setListener (count, &older);
    const int seen = mv::xEventWake::seenCount();
    EXPECT_FALSE (read (KeyPress)) << "the event goes on to the framework";
    read (NoExpose);
    read (LASTEvent); // the shared-memory image's acknowledgement
    EXPECT_EQ (older, 1);
    EXPECT_EQ (mv::xEventWake::seenCount(), seen + 3);
    // The messages of the program's own nudging window.
    mv::xEventWake::ignoreWindow (777);
    read (ClientMessage, 777);
    EXPECT_EQ (older, 1);
    read (ClientMessage, 778);
    EXPECT_EQ (older, 2);
    mv::xEventWake::ignoreWindow (0);

    // A new screen takes over before the old one goes (a change of language).
    mv::xEventWake::setListener (count, &newer);
    mv::xEventWake::removeListener (&older);
    read (ButtonPress);
    EXPECT_EQ (newer, 1);
    mv::xEventWake::removeListener (&newer);
    read (ButtonPress);
    EXPECT_EQ (older + newer, 3);
}
