#pragma once

/** Follows the fingers on the keys and turns two of them moving apart or together into a zoom
    of the keyboard window. Fed with (touch index, position on the panel); the panel routes its
    keys' touch events here, and tests drive it directly.

    Small moves of two fingers (under 14 pixels of change in their distance and 18 pixels of
    movement of their midpoint) are taken as two fingers playing, not as a pinch. Message thread
    only. */

#include "KeyboardWindow.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>

namespace mv
{
class PinchTracker
{
public:
    static constexpr float distanceDeadZone = 14.0f;
    static constexpr float centreDeadZone = 18.0f;

    /** A finger down; with exactly two down the pinch is armed from the window aimed at now. */
    void down (int touch, juce::Point<float> position, keywindow::Window target);

    struct Move
    {
        bool started = false;                  ///< the pinch began with this move
        std::optional<keywindow::Window> zoom; ///< the window the fingers ask for, while pinching
    };

    /** A finger moved; unknown touches are ignored. */
    Move move (int touch, juce::Point<float> position, float panelWidth);

    /** A finger up; true when it was the last one and ended a pinch. */
    bool up (int touch);

    bool isPinching() const { return pinching; }

private:
    std::map<int, juce::Point<float>> touches; ///< touch index -> position on the panel
    juce::Point<float> pinchCentre;
    float pinchDistance = 0.0f;
    keywindow::Window pinchStartWindow;
    bool pinching = false;
};
} // namespace mv
