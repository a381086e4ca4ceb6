#pragma once

/** One grand-staff system found on a page, as both detectors deliver it. A plain value. */

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace mv
{
struct SystemCrop
{
    /** The system's area on the straightened page, in its pixels. */
    juce::Rectangle<std::int32_t> rect;
    /** Mean distance between neighbouring staff lines, in pixels. */
    float staffSpace = 0.0f;
    /** The system's picture (single channel, white paper, black ink): its own pixels, never a
        view into the page, so keeping it does not keep the page alive. Invalid when the system
        holds no ink. */
    juce::Image image;
};
} // namespace mv
