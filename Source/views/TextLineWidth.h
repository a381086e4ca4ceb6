#pragma once

/** The width a text takes when laid out on one line, rounded up to a whole pixel: the measure
    the result widgets size their pills and cards with, so that a text fitted into that width
    is never squeezed. Any thread (fonts are shared read-only). */

#include <juce_graphics/juce_graphics.h>

namespace mv
{
int textLineWidth (const juce::Font& font, const juce::String& text);
} // namespace mv
