#pragma once

/** The device part of the main screen's status line: the notices, then which MIDI keyboards
    play and where the notes for the learner's piano go. Message thread (it translates). */

#include <juce_core/juce_core.h>

namespace mv
{
struct DeviceStatus
{
    juce::StringArray lines;      ///< notices shown before the device part; empty ones are skipped
    bool hasInput = false;        ///< the screen has an input hub
    juce::StringArray inputNames; ///< the MIDI inputs open now
    bool toPiano = false;         ///< the sound routing includes the external piano
    juce::String outputName;      ///< the MIDI output in use, empty when none
};

juce::String midiKeyboardStatus (const DeviceStatus& status);
} // namespace mv
