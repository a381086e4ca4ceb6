/*
 * Computes which stretch of white keys to show, as pure functions without shared state. Notes
 * become white-key positions through whiteKeyIndex; the scroll, zoom and framing functions then
 * work out a start and width and let clampWindow bring them back onto the keyboard. Near the ends
 * that limit wins over the requested centre or anchor.
 */
#include "KeyboardWindow.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mv::keywindow
{
int whiteKeyIndex (int note)
{
    static constexpr std::array<int, 12> steps{ 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    note = std::clamp (note, 21, 108);
    // Note 21 gives 7 + 5 - 12 = 0, 60 gives 23 and 108 gives 51. A black key shares the index of
    // the white key below it.
    return (note / 12) * 7 + steps[(size_t) (note % 12)] - 12;
}

Window clampWindow (Window window)
{
    // The width is limited first because the highest permitted start depends on it.
    window.width = std::clamp (window.width, narrowest, widest);
    window.start = std::clamp (window.start, 0.0, widest - window.width);
    return window;
}

Window frameRange (int low, int high)
{
    if (low > high)
        return { 0.0, widest };
    // h is the right edge of the last key, and the 4 extra keys leave two on each side. Notes 48
    // to 84 span 16 to 38, giving width 26 and start 14.
    const double l = whiteKeyIndex (low), h = whiteKeyIndex (high) + 1;
    const double width = std::ceil (std::clamp (h - l + 4.0, narrowest, widest));
    return clampWindow ({ std::floor ((l + h) / 2.0 - width / 2.0), width });
}

Window centreRange (int low, int high, double zoom)
{
    const double centre = (whiteKeyIndex (low) + whiteKeyIndex (high) + 1) / 2.0;
    return clampWindow ({ centre - zoom / 2.0, zoom });
}

Window keepVisible (Window window, const std::vector<int>& pitches, double margin)
{
    if (pitches.empty())
        return window;
    const auto [lowest, highest] = std::minmax_element (pitches.begin(), pitches.end());
    const double l = whiteKeyIndex (*lowest), h = whiteKeyIndex (*highest) + 1;
    // A group too wide for the window is centred; otherwise the window moves only as far as
    // needed. At start 10, width 22 and margin 2, note 72 (30 to 31) moves it to 11.
    if (h - l + 2.0 * margin > window.width)
        window.start = (l + h) / 2.0 - window.width / 2.0;
    else if (window.start > l - margin)
        window.start = l - margin;
    else if (h + margin > window.start + window.width)
        window.start = h + margin - window.width;
    return clampWindow (window);
}

Window resizedAboutCentre (Window window, double width)
{
    width = std::clamp (width, narrowest, widest);
    return clampWindow ({ window.start + window.width / 2.0 - width / 2.0, width });
}

double stepZoom (double width, int direction)
{
    static constexpr std::array<double, 7> steps{ 11, 15, 22, 29, 36, 44, 52 };
    if (direction < 0)
    {
        // The half-key tolerance treats a width near a step as being on it: from 21.8, minus gives
        // 29, not 22.
        for (const auto step : steps)
            if (step > width + 0.5)
                return step;
        return widest;
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < width - 0.5)
            return *it;
    return narrowest;
}

Window zoomAbout (Window window, double fraction, double factor)
{
    fraction = std::clamp (fraction, 0.0, 1.0);
    const double width = std::clamp (window.width / std::max (factor, 0.001), narrowest, widest);
    // Keeps the key at the fraction in place: start 10, width 40, fraction 0.25 and factor 2 give
    // width 20 and start 15, with key 20 still there.
    return clampWindow ({ window.start + (window.width - width) * fraction, width });
}

// The exponential makes equal opposite moves cancel out.
double wheelZoomFactor (double deltaY) { return std::max (std::exp (0.65 * deltaY), 0.001); }

Window wheelScroll (Window window, double deltaX, double deltaY)
{
    const double d = std::abs (deltaX) > std::abs (deltaY) ? deltaX : deltaY;
    window.start -= 8.0 * d;
    return clampWindow (window);
}

Window centredOn (Window window, double centre)
{
    return clampWindow ({ centre - window.width / 2.0, window.width });
}

Window pinchWindow (Window startWindow, float startCentreX, float startDistance, float centreX,
                    float distance, float panelWidth)
{
    const double w = std::max (panelWidth, 1.0f);
    const double ratio = std::max (distance, 1.0f) / (double) std::max (startDistance, 1.0f);
    const double width = std::clamp (startWindow.width / ratio, narrowest, widest);
    // Puts the key first under the fingers' centre under their present centre. Working from the
    // window at the pinch's start keeps rounding from accumulating.
    const double start = startWindow.start + (startCentreX / w) * startWindow.width - (centreX / w) * width;
    return clampWindow ({ start, width });
}
} // namespace mv::keywindow
