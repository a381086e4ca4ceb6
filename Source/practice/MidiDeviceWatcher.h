#pragma once

/** Notices MIDI inputs and outputs being plugged in or out.

    The framework gives no notification when the system's device lists change: this looks at
    them whenever the system says they may have (MidiDeviceChanges), or every intervalMs where
    it cannot say, and calls onChange when they differ from the last look.
    Message thread only.
*/

#include "MidiDeviceChanges.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace mv
{
class MidiDeviceWatcher : private juce::Timer
{
public:
    /** A text that changes whenever a device list changes. */
    using Snapshot = std::function<juce::String()>;

    /** Takes the first look at once; then looks at the system's word, or every intervalMs
        where the system gives none. */
    explicit MidiDeviceWatcher (std::function<void()> onChange, int intervalMs = 1000,
                                Snapshot snapshot = systemDevices);
    ~MidiDeviceWatcher() override;

    /** Looks now; calls onChange when the lists differ from the last look. */
    void check();

    /** Identifiers and names of every MIDI input and output, in the system's order. */
    static juce::String systemDevices();

private:
    void timerCallback() override { check(); }

    std::function<void()> onChange;
    Snapshot snapshot;
    juce::String last;
    MidiDeviceChanges changes{ [this] { check(); } };

    JUCE_DECLARE_NON_COPYABLE (MidiDeviceWatcher)
};
} // namespace mv
