#pragma once

/** The part of the keyboard the panel shows, as a window over the 52 white keys from A0 to C8
    (numbered 0 to 51): the first visible white key (fractional) and how many are visible.

    Every way of moving or zooming the keyboard is a small pure function here; the panel only
    applies the results. Any thread may call these. */

#include <vector>

namespace mv::keywindow
{
inline constexpr int whiteKeyCount = 52;
inline constexpr double narrowest = 11.0; ///< fewest white keys the panel shows
inline constexpr double widest = 52.0;

struct Window
{
    double start = 0.0;
    double width = 52.0;

    bool operator== (const Window& other) const { return start == other.start && width == other.width; }
};

/** The white key of a note, or the white key just below a black one; notes are first clamped
    to the keyboard (21..108), so A0 is 0 and C8 is 51. */
int whiteKeyIndex (int note);

/** Width into 11..52, then start into 0..(52 - width). */
Window clampWindow (Window window);

/** The window framing a song's notes from low to high with two white keys on each side, at
    least 11 keys wide (all 52 without a range, low > high). */
Window frameRange (int low, int high);

/** The range centred in a window of `zoom` white keys. */
Window centreRange (int low, int high, double zoom);

/** The window moved the least so that the pitches are at least `margin` white keys inside it,
    or centred on them when they cannot fit; unchanged without pitches. */
Window keepVisible (Window window, const std::vector<int>& pitches, double margin);

/** The same centre at a new width, clamped. */
Window resizedAboutCentre (Window window, double width);

/** The next width of the zoom steps 11, 15, 22, 29, 36, 44, 52 at least half a key away:
    direction -1 shows more keys (zoom out), +1 fewer. */
double stepZoom (double width, int direction);

/** Zoomed by `factor` (above 1: fewer keys) keeping the key at `fraction` (0..1) of the panel's
    width in place: the Ctrl+wheel and trackpad magnify zoom. */
Window zoomAbout (Window window, double fraction, double factor);

/** The zoom factor of a wheel move with Ctrl held. */
double wheelZoomFactor (double deltaY);

/** Scrolled by a wheel move without Ctrl: 8 white keys per unit of the larger delta. */
Window wheelScroll (Window window, double deltaX, double deltaY);

/** The window placed on a centre given by the range strip, at the same width. */
Window centredOn (Window window, double centre);

/** A two-finger pinch: from the window when the fingers went down, at `startCentreX` pixels and
    `startDistance` apart, to where they are now, keeping the key under the fingers under them.
    `panelWidth` in pixels. */
Window pinchWindow (Window startWindow, float startCentreX, float startDistance, float centreX,
                    float distance, float panelWidth);
} // namespace mv::keywindow
