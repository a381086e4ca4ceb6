#pragma once

/** A developer's hook for machines without a sound card: with the environment variable
    QP_MIC_RECORDING naming a WAV file, the microphone the program opens (for lessons and in the
    calibration window) is that recording, played in real time into the same callback a sound
    card's input would drive, then silence. Nothing changes when the variable is unset.

    The device's thread sleeps between blocks of 256 samples; the first channel is the sound. */

#include "Input.h"

namespace mv::mic
{
/** The device type playing the recording named by QP_MIC_RECORDING; empty when the variable is
    unset or empty (the system's devices are used). */
MicInput::DeviceTypeFactory recordingInputFromEnvironment();

/** The device type playing file (for the hook and its test). */
MicInput::DeviceTypeFactory recordingInput (const juce::File& file);
} // namespace mv::mic
