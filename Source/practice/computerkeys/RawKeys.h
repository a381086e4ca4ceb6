#pragma once

/** Physical key presses and releases of every keyboard, wherever the focus is.

    Our own layer on X11: a private connection to the display receives the XInput2 raw key
    events of the root window. Its socket is watched by the framework's Linux event loop, so the
    key handler runs on the message thread. A key is named by its scan code (the X keycode minus
    8, which is the set-1 make code for the keys of the main block) and a keyboard by its XInput2
    source device.

    When there is no display or no XInput2, the reason is logged and no key ever arrives; the
    rest of the program carries on. Message thread only.
*/

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace mv::pckeys
{
class RawKeyReader
{
public:
    using KeyHandler = std::function<void (std::uint64_t device, int scanCode, bool down)>;

    /** Connects to the named display ("" for $DISPLAY) and starts listening. */
    explicit RawKeyReader (KeyHandler handler, const juce::String& displayName = {});
    ~RawKeyReader();

    bool isListening() const noexcept;
    /** Why keys cannot arrive, "" while listening. */
    juce::String failure() const { return failureText; }

    /** The name of a keyboard, "" when it cannot be read. */
    juce::String deviceName (std::uint64_t device) const;

    /** Reads every event the connection holds; called when its socket is readable. */
    void readEvents();

private:
    struct Connection;

    KeyHandler handler;
    std::unique_ptr<Connection> connection;
    juce::String failureText;

    JUCE_DECLARE_NON_COPYABLE (RawKeyReader)
};

/** The caption of a key on the display's current keyboard layout: the character it types
    without modifiers, upper case; the US caption of that position when the display cannot say. */
juce::String keyCaption (int scanCode, const juce::String& displayName = {});

/** Captions of many keys through one connection to the display. */
class KeyCaptions
{
public:
    explicit KeyCaptions (const juce::String& displayName = {});
    ~KeyCaptions();

    juce::String caption (int scanCode) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (KeyCaptions)
};
} // namespace mv::pckeys
