#pragma once

/** The computer keyboard as a piano.

    Reads the physical keys of every computer keyboard by position, so the same keys play the
    same notes under any keyboard layout, and tells two keyboards apart so that each plays its
    own range. The main screen turns onNote into presses on the on-screen keyboard, from where
    the note input hub queues them as screen-key notes.

    Key presses pass only while acceptKeys() says so (the program is in front, no text field has
    the focus); releases always pass, so that held notes can end.

    Message thread only.
*/

#include "KeyMap.h"
#include "RawKeys.h"

#include <map>

namespace mv
{
class PcKeyboard
{
public:
    using DeviceHandle = pckeys::KeyMap::DeviceHandle;

    /** Starts listening to the keyboards of the named display ("" for the usual one). */
    explicit PcKeyboard (const juce::String& displayName = {});
    ~PcKeyboard();

    /** Every note the keys start (true) or stop (false). */
    std::function<void (int note, bool on)> onNote;
    /** Every key pressed or let go on any keyboard, before it is read as a note or not. */
    std::function<void()> onKey;
    /** Asked before each key press; empty means always. */
    std::function<bool()> acceptKeys;

    /** Releases every held note (through onNote) when the layout changes. */
    void setLayout (pckeys::Layout layout);
    pckeys::Layout getLayout() const noexcept { return keys.getLayout(); }

    /** Captions of the 128 notes on the current keyboard layout. */
    std::array<juce::String, 128> labels() const;

    /** Names of the known keyboards; index = row. */
    void setDeviceOrder (const juce::StringArray& names) { deviceOrder = names; }
    /** The names of the keyboards that play rows 0 and 1, "" where unknown. */
    juce::StringArray rowDeviceNames() const;
    /** A keyboard's name, read once and remembered ("" when it cannot be read). */
    juce::String deviceName (DeviceHandle device);

    int lowestNote (int row) const noexcept { return keys.lowestNote (row); }
    void setLowestNote (int row, int note) { keys.setLowestNote (row, note); }
    void swapRows() { keys.swapRows(); }
    int deviceCount() const noexcept { return keys.deviceCount(); }
    int changeCounter() const noexcept { return keys.changeCounter(); }

    /** One physical key went down or up. Keys outside the main block (arrows, right-hand
        modifiers, keypad Enter and the like) never play. */
    void handleKey (DeviceHandle device, int scanCode, bool down);

    /** False when no key can arrive (no display, no raw key events); the reason is logged. */
    bool isListening() const noexcept { return reader.isListening(); }

private:
    juce::String displayName;
    pckeys::KeyMap keys;
    juce::StringArray deviceOrder;
    std::map<DeviceHandle, juce::String> deviceNames;
    pckeys::RawKeyReader reader;

    JUCE_DECLARE_NON_COPYABLE (PcKeyboard)
};
} // namespace mv
