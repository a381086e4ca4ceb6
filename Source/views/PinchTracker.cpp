/*
 * Keeps the position of each finger and compares the first two with where they stood when the
 * pinch was armed. Calls run down, move, up for each touch; once a pinch has begun it lasts until
 * the last finger lifts.
 */
#include "PinchTracker.h"

#include <cmath>

namespace mv
{
void PinchTracker::down (int touch, juce::Point<float> position, keywindow::Window target)
{
    touches[touch] = position;
    if (touches.size() == 2 && !pinching)
    {
        const auto a = touches.begin()->second, b = std::next (touches.begin())->second;
        pinchDistance = a.getDistanceFrom (b);
        pinchCentre = (a + b) * 0.5f;
        pinchStartWindow = target;
    }
}

PinchTracker::Move PinchTracker::move (int touch, juce::Point<float> position, float panelWidth)
{
    Move result;
    const auto found = touches.find (touch);
    if (found == touches.end())
        return result;
    found->second = position;
    if (touches.size() < 2)
        return result;

    // The first two fingers down (lowest indices) make the pinch.
    const auto a = touches.begin()->second, b = std::next (touches.begin())->second;
    const float distance = a.getDistanceFrom (b);
    const auto centre = (a + b) * 0.5f;
    if (!pinching)
    {
        // Either limit alone starts the pinch: fingers 100 pixels apart that reach 114 start it
        // even with a still midpoint, while 113 with the midpoint 17 pixels away does not.
        if (std::abs (distance - pinchDistance) < distanceDeadZone
            && centre.getDistanceFrom (pinchCentre) < centreDeadZone)
            return result;
        pinching = true;
        result.started = true;
    }
    // Computed from the armed start, not the previous move, so rounding does not build up.
    result.zoom = keywindow::pinchWindow (pinchStartWindow, pinchCentre.x, pinchDistance, centre.x, distance,
                                          panelWidth);
    return result;
}

bool PinchTracker::up (int touch)
{
    touches.erase (touch);
    if (touches.empty() && pinching)
    {
        pinching = false;
        return true;
    }
    return false;
}
} // namespace mv
