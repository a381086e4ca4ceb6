#pragma once

/** The hand a MIDI track name asks for ("Piano RH", "Main gauche", "Pédalier"), in English or
    French words or their abbreviations. Used by the MIDI import. Any thread. */

#include <juce_core/juce_core.h>

namespace mv
{
/** 1 right, -1 left, 2 pedal; 0 when the name names none or more than one kind. */
int handFromTrackName (const juce::String& trackName);
} // namespace mv
