#pragma once

/** Opens a folder in the system's file browser, or an address in the default browser, through
    xdg-open started with an argument list: the path reaches xdg-open as one argument and no
    shell ever reads it (JUCE's own openers hand it to a shell inside double quotes, so a folder
    named "$(…)" would run a command).
    xdg-open is looked up on PATH, which is also how tests put a stand-in in its place.
    Message thread. */

#include <juce_core/juce_core.h>

namespace mv
{
/** The executable xdg-open on PATH; a non-existent file when there is none. */
juce::File findXdgOpen();

/** Starts xdg-open on the target without waiting for it. False when xdg-open is missing or
    could not be started. */
bool openWithSystem (const juce::String& target);
} // namespace mv
