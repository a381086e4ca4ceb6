#pragma once

// A private X server for the keyboard tests, and key presses injected into it.

#include <juce_core/juce_core.h>

#include <memory>

namespace testx
{
class VirtualDisplay
{
public:
    /** Starts Xvfb on a free display number; name() is "" when that failed. */
    VirtualDisplay();
    ~VirtualDisplay();

    juce::String name() const { return displayName; }

    /** Presses or releases the key at a scan code, as a keyboard of the server would. */
    bool key (int scanCode, bool down);

    /** Runs setxkbmap on the display; true when it succeeded. */
    bool setLayout (const juce::String& layout);

private:
    int serverPid = -1;
    juce::String displayName;
    void* display = nullptr;
};
} // namespace testx
