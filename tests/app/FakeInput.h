#pragma once

// A learner's mouse and keyboard on the private X server: pointer moves, clicks and key presses
// made by the server itself (XTest), so they take the road real ones take (the window manager,
// focus, the framework's own event handling). And the window manager they are used with: a
// desktop gives focus, stacks and maps windows in ways a bare server does not.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace apptest
{
/** Starts a window manager (openbox) on the private server, unless one runs, and waits until
    it manages the screen; success, or the reason it could not. Call after haveScreen(). */
::testing::AssertionResult haveWindowManager();
/** Ends the window manager, so that later tests meet the bare server they expect. */
void stopWindowManager();

class FakeInput
{
public:
    FakeInput();
    ~FakeInput();

    /** Success when the private server accepts fake input. */
    ::testing::AssertionResult ready() const;

    /** Moves the pointer to a point of the screen, rests there `hoverMs` by the clock once the
        program has read it there (long enough, and tooltips show), and clicks with the left
        button; returns when the program has read the click (each step waits for that, up to
        5 s, rather than for a set time that a busy machine outlasts). */
    void click (juce::Point<int> screenPoint, int hoverMs = 0);
    /** Clicks the middle of a component showing on screen, or a point of it; where the learner
        sees it (the window where the server has it). */
    void click (const juce::Component& component, int hoverMs = 0);
    void clickAt (const juce::Component& component, juce::Point<int> local);
    /** Moves the pointer onto the middle of a component and waits until the program has read it
        there, then presses and releases the button at once and returns when the server has
        them, without letting the program run. */
    void clickAtOnce (const juce::Component& component);
    /** Clicks the middle of a component as a learner may: the button released `heldMs` after
        the press by the clock, the program running meanwhile; 0 releases it at once, as a
        touchpad tap, a touch screen or an accessibility tool does. Returns when the program has
        read the click. */
    void clickHeld (const juce::Component& component, int heldMs);
    /** A press that lasts: moves the pointer onto the middle of a component and presses the
        button; then glides the pointer to a point of the screen in a few steps, the program
        running between them; then releases the button. */
    void pressOn (const juce::Component& component);
    void glideTo (juce::Point<int> screenPoint);
    void release();
    /** Presses and releases Shift and runs the program until it has seen both, so that it has
        read everything the server sent it before; whether it did within 10 s. The program's
        window must have the keyboard focus. */
    bool catchUp();
    /** Presses and releases a key named as X names it ("Escape", "Return", "a", "space"), with
        Control and Shift held when asked; returns when the program has read the release (when a
        window of it has the keyboard focus). */
    void key (const char* name, bool control = false, bool shift = false);
    /** Moves the pointer to a point of the screen, and nothing else. */
    void moveTo (juce::Point<int> screenPoint);
    /** Another program's window shown over an area of the screen, then taken away: what was
        under it must be painted again. Neither the pointer nor the focus moves. */
    void coverAndUncover (juce::Rectangle<int> screenArea);

private:
    /** Moves the pointer onto the middle of a component and runs the program until it has read
        it there; false without a server. */
    bool moveOnto (const juce::Component& component);
    /** Presses the left button and releases it `heldMs` later by the clock (0: at once). */
    void pressAndRelease (int heldMs);

    void* display = nullptr;
};

/** Where the X server has a window's client area on the screen; empty when it has none. */
juce::Rectangle<int> realGeometry (const juce::Component& window);

/** Asks the window manager to put a window where it already is, as the framework does when it
    paints again after a rest, and waits without running the program until the window manager
    has answered with a synthetic ConfigureNotify giving that place; whether it did within `ms`.
    The program then has the answer to read. */
bool repeatPlace (const juce::Component& window, int ms = 5000);

/** Runs the message loop until `done` holds or `ms` milliseconds have passed; whether it held. */
bool waitFor (const std::function<bool()>& done, int ms = 10000);
} // namespace apptest
