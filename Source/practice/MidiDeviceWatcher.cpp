/*
 * Keeps the device lists as one text and calls onChange when a new look differs from it; looks
 * come from the system's notices or, without those, from the timer.
 */
#include "MidiDeviceWatcher.h"

namespace mv
{
MidiDeviceWatcher::MidiDeviceWatcher (std::function<void()> changed, int intervalMs, Snapshot lister)
    : onChange (std::move (changed))
    , snapshot (std::move (lister))
    , last (snapshot())
{
    if (!changes.isWatching())
        startTimer (intervalMs);
}

MidiDeviceWatcher::~MidiDeviceWatcher() { stopTimer(); }

void MidiDeviceWatcher::check()
{
    auto now = snapshot();
    if (now == last)
        return;
    // Stored before the call, so a check() made from inside onChange does not report the same
    // change again.
    last = std::move (now);
    if (onChange)
        onChange();
}

juce::String MidiDeviceWatcher::systemDevices()
{
    juce::String text;
    auto add = [&text] (const char* kind, const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        for (const auto& device : devices)
            text << kind << device.identifier << '\t' << device.name << '\n';
    };
    add ("in\t", juce::MidiInput::getAvailableDevices());
    add ("out\t", juce::MidiOutput::getAvailableDevices());
    return text;
}
} // namespace mv
