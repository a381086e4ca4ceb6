#pragma once

// A private Xvfb for the tests that need a real window (keyboard focus). It lives as long as
// the test process: JUCE keeps its display connection until the process ends, and the server
// is told to stop when its parent goes.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace apptest
{
/** Starts the server once and points DISPLAY at it; returns the display name, or "" with the
    reason in `error` when Xvfb could not start. Call before anything asks JUCE for a window. */
juce::String privateDisplay (juce::String& error);

/** The full path of a program found on PATH; "" when there is none. */
juce::String findProgram (const juce::String& name);

/** Registers a test environment that starts the server before the first test, but only when a
    test whose name starts with `prefix` is going to run: the framework connects to the X server
    once, when something first asks for the desktop. Returns true, for a namespace-scope
    initialiser. */
bool startDisplayBeforeTests (const char* prefix = "OnScreen");

/** Success when the private server runs and the framework sees a screen on it; otherwise the
    reason, for an ASSERT at the top of an on-screen test. */
::testing::AssertionResult haveScreen();
} // namespace apptest
