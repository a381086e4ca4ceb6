#pragma once

/** The organ console: which MIDI keyboard (and which of its channels) plays which division.

    A plain record kept by the main screen in the settings as JSON (consoleToJson and
    consoleFromJson below are the only form of that text) and handed to the note input hub,
    which turns it into its per-device role table. Message thread.
*/

#include "Division.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>
#include <string_view>
#include <vector>

namespace mv::organ
{
struct Console
{
    struct Binding
    {
        juce::String device; // the MIDI input's identifier
        juce::String name;   // its name when bound: finds the device again when its identifier changes
        int channel = 0;     // 1..16, or 0 for every channel
        Division division = Division::great;

        bool operator== (const Binding&) const = default;
    };

    /** The settings dialog calls one binding an assignment. */
    using Assignment = Binding;

    std::vector<Binding> bindings;

    bool operator== (const Console&) const = default;

    /** The division (0..3) that a device's channel 1..16 plays, or -1: a binding of exactly that
        channel comes first, then one for every channel; the earliest binding of each kind wins. */
    int divisionFor (const juce::String& deviceIdentifier, int channel) const;

    /** Re-links bindings whose device has gone to the one available device of the same name,
        when exactly one has it. Returns true when a binding changed. */
    bool relinkDevices (const juce::Array<juce::MidiDeviceInfo>& available);
};

/** The console as read from the setting "organConsole": a JSON array of objects with "device",
    "name", "channel" (absent: 0) and "division" (any name divisionFromName knows). Elements
    with no device, a channel that is not a whole number from 0 to 16, or an unknown division
    are left out; a text that is not an array (empty, not JSON, an object, deeper than 64
    levels, with numbers too long to read safely, or over 1 MiB) gives an empty console.
    Nothing is reported: a damaged setting only loses what cannot be read. */
Console consoleFromJson (const juce::String& text);

/** The same from the stored bytes of the setting; empty when they are not well-formed UTF-8. */
Console consoleFromJsonBytes (std::string_view utf8);

/** The setting's text: one line, one object per binding in order, with "device", "name",
    "channel" and "division" (its written name). An empty console gives the empty text. */
juce::String consoleToJson (const Console& console);

/** The console the former setting "organPedalInput" stood for: its device playing the pedal
    division on every channel; empty when the identifier is empty. */
Console legacyConsole (const juce::String& deviceIdentifier, const juce::String& deviceName);
} // namespace mv::organ
