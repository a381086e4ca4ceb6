#pragma once

/** Tells a chord symbol ("Cmaj7", "F#m7b5", "Bb7(#11)", "C/E", "Dø", "N.C.") from other text,
    so that a marker is stored as a chord symbol or as a text marker. Any thread. */

#include <juce_core/juce_core.h>

namespace mv
{
bool isChordSymbol (const juce::String& text);
} // namespace mv
