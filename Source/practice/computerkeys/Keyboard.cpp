/*
 * Links the raw key reader, the key map and the keyboard names. An event from the reader passes
 * the filters in handleKey, becomes a note change in the map and leaves through onNote. The map
 * asks back for a device's row by name, which may query the reader in the middle of an event. The
 * reader is the last member, so the map and names exist before it starts and outlive it.
 */
#include "Keyboard.h"

namespace mv
{
namespace
{
// Main-block keys have set-1 codes up to 88 (F12); the extended keys arrive above that.
constexpr int highestMainBlockCode = 88;
} // namespace

PcKeyboard::PcKeyboard (const juce::String& display)
    : displayName (display)
    , reader ([this] (DeviceHandle device, int scanCode, bool down) { handleKey (device, scanCode, down); },
              display)
{
    keys.deviceIndex = [this] (DeviceHandle device)
    {
        const auto name = deviceName (device);
        // An unnamed keyboard must not match an empty entry in the saved order.
        if (name.isEmpty())
            return -1;
        return deviceOrder.indexOf (name); // exact, case-sensitive
    };
}

PcKeyboard::~PcKeyboard() = default;

void PcKeyboard::handleKey (DeviceHandle device, int scanCode, bool down)
{
    // Told of every event, including keys and presses that are dropped below.
    if (onKey)
        onKey();
    if (scanCode <= 0 || scanCode > highestMainBlockCode)
        return;
    if (down && acceptKeys && !acceptKeys())
        return;

    if (const auto change = keys.keyEvent (device, scanCode, down); change && onNote)
        onNote (change->note, change->on);
}

void PcKeyboard::setLayout (pckeys::Layout layout)
{
    // Setting the same layout again keeps held notes and octave shifts.
    if (layout == keys.getLayout())
        return;
    for (const int note : keys.setLayout (layout))
        if (onNote)
            onNote (note, false);
}

std::array<juce::String, 128> PcKeyboard::labels() const
{
    // Opened anew on each call, so the captions follow the keyboard layout in force at that
    // moment.
    const pckeys::KeyCaptions captions (displayName);
    return keys.labels ([&captions] (int scanCode) { return captions.caption (scanCode); });
}

juce::String PcKeyboard::deviceName (DeviceHandle device)
{
    if (const auto found = deviceNames.find (device); found != deviceNames.end())
        return found->second;
    auto name = device == 0 ? juce::String() : reader.deviceName (device);
    // An empty answer is remembered too, so an unreadable keyboard is asked only once.
    deviceNames[device] = name;
    return name;
}

juce::StringArray PcKeyboard::rowDeviceNames() const
{
    juce::StringArray names;
    for (int row = 0; row < 2; ++row)
    {
        auto name = row < deviceOrder.size() ? deviceOrder[row] : juce::String();
        const auto slot = keys.device (row);
        if (slot.present)
            if (const auto found = deviceNames.find (slot.handle);
                found != deviceNames.end() && found->second.isNotEmpty())
                name = found->second;
        names.add (name);
    }

    // One keyboard cannot play both rows: keep the name where its keyboard is present.
    if (names[0].isNotEmpty() && names[0] == names[1])
        names.set (keys.device (0).present ? 1 : 0, {});
    return names;
}
} // namespace mv
