#pragma once

/** The organ console: which MIDI keyboard (and which of its channels) plays which division.

    A plain record kept by the main screen in the settings as JSON and handed to the note input
    hub, which turns it into its per-device role table. Message thread.
*/

#include "OrganDivision.h"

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

    std::vector<Binding> bindings;

    bool operator== (const Console&) const = default;

    /** The division (0..3) that a device's channel 1..16 plays, or -1: a binding of exactly that
        channel comes first, then one for every channel; the earliest binding of each kind wins. */
    int divisionFor (const juce::String& deviceIdentifier, int channel) const;

    /** Re-links bindings whose device has gone to the one available device of the same name,
        when exactly one has it. Returns true when a binding changed. */
    bool relinkDevices (const juce::Array<juce::MidiDeviceInfo>& available);

    /** The settings text: {"bindings":[{"device":..,"name":..,"channel":..,"division":..}]}. */
    juce::String toJson() const;

    /** Reads a settings text; an empty text is an empty console. Bindings with no device, a
        channel outside 0..16 or an unknown division are left out. None when it is not JSON of
        that shape. */
    static std::optional<Console> fromJson (const juce::String& text);

    /** The same from the stored bytes of the setting; none when they are not well-formed
        UTF-8. */
    static std::optional<Console> fromJsonBytes (std::string_view utf8);
};
} // namespace mv::organ
