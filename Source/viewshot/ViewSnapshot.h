#pragma once

/** Renders a component to an image with no display, and writes images as PNG files: used by
    the view tests, the view benchmarks and the view-rendering tool (tools/viewshot).

    Message thread only (components are painted). */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
/** The component at its current size, painted with its children, at scale 1. */
juce::Image snapshotOf (juce::Component& component);

/** Writes the image as PNG through a temporary file beside the target, which replaces the
    target only once it is complete; false with a translated message otherwise. Creates the
    target's folder when needed. */
bool writePng (const juce::Image& image, const juce::File& target, juce::String& error);
} // namespace mv
