/*
 * Draws the strip and turns mouse positions on it into scroll requests. A press or drag is
 * converted from pixels to white keys and handed to onScroll as the wanted centre; the strip does
 * not move its own view, which changes when the owner answers through setView. pressAt stores the
 * grab offset that dragTo subtracts, so a drag needs the press that came before it.
 */
#include "KeyboardRangeStrip.h"

#include "KeyboardWindow.h"
#include "look/Theme.h"

#include <cmath>

namespace mv
{
namespace
{
// The tolerance keeps rounding noise from an easing window from causing repaints.
bool differs (double a, double b) { return std::abs (a - b) > 1e-9; }
} // namespace

void KeyboardRangeStrip::setView (double start, double width, bool hasRange, double low, double high)
{
    if (!differs (start, viewStart) && !differs (width, viewWidth) && hasRange == hasSongRange
        && !differs (low, songLow) && !differs (high, songHigh))
        return;
    viewStart = start;
    viewWidth = width;
    hasSongRange = hasRange;
    songLow = low;
    songHigh = high;
    repaint();
}

void KeyboardRangeStrip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), w = bounds.getWidth();
    const auto inner =
        juce::Rectangle<float> (x, bounds.getY() + 3.0f, w, std::max (bounds.getHeight() - 6.0f, 0.0f));
    const float u = w / 52.0f;

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.fillRoundedRectangle (inner, 3.0f);

    if (hasSongRange)
    {
        g.setColour (theme::mutedOnDark.withAlpha (0.45f));
        // songHigh is the right edge of the range, not the index of its last key: the last key is
        // covered only when its index plus one is given.
        g.fillRect (juce::Rectangle<float> (x + (float) songLow * u, inner.getY() + 3.0f,
                                            (float) (songHigh - songLow) * u, inner.getHeight() - 6.0f));
    }

    g.setColour (juce::Colours::white.withAlpha (0.25f));
    // Notes 24, 36 and so on to 108 give white keys 2, 9 and so on to 51, one tick at the left
    // edge of each C.
    for (int note = 24; note <= 108; note += 12)
        g.fillRect (juce::Rectangle<float> (x + (float) keywindow::whiteKeyIndex (note) * u,
                                            inner.getBottom() - 4.0f, 1.0f, 4.0f));

    const auto window = juce::Rectangle<float> (x + (float) viewStart * u, inner.getY(),
                                                (float) viewWidth * u, inner.getHeight());
    g.setColour (theme::accent.withAlpha (0.55f));
    g.fillRoundedRectangle (window, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRoundedRectangle (window.reduced (0.5f), 3.0f, 1.0f);
}

double KeyboardRangeStrip::keysAt (float x) const
{
    // A strip not yet laid out has width 0, which would divide by zero. The result is not limited
    // to 0..52: a drag beyond the strip's ends gives positions outside it.
    const int width = getWidth() < 2 ? 1 : getWidth();
    return x / (double) width * 52.0;
}

void KeyboardRangeStrip::pressAt (float x)
{
    const double c = keysAt (x);
    const bool inside = c >= viewStart && c <= viewStart + viewWidth;
    // With the view at 10 and 20 keys wide, a press at 15 stores -5 and asks for centre 20, so
    // nothing jumps; dragging to 18 then asks for 23. A press outside stores 0 and centres the
    // view there.
    grabOffset = inside ? c - (viewStart + viewWidth / 2.0) : 0.0;
    if (onScroll)
        onScroll (c - grabOffset);
}

void KeyboardRangeStrip::dragTo (float x)
{
    if (onScroll)
        onScroll (keysAt (x) - grabOffset);
}

void KeyboardRangeStrip::mouseDown (const juce::MouseEvent& e) { pressAt (e.position.x); }

void KeyboardRangeStrip::mouseDrag (const juce::MouseEvent& e) { dragTo (e.position.x); }

void KeyboardRangeStrip::mouseUp (const juce::MouseEvent&)
{
    // Also called after a plain click without a drag.
    if (onScrollEnd)
        onScrollEnd();
}

void ScrollArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::TextButton::paintButton (g, highlighted, down);

    const auto centre = getLocalBounds().toFloat().getCentre();
    const float halfWidth = 4.5f, halfHeight = 7.0f;
    const float tip = pointsRight ? centre.x + halfWidth : centre.x - halfWidth;
    const float base = pointsRight ? centre.x - halfWidth : centre.x + halfWidth;
    juce::Path triangle;
    triangle.addTriangle (tip, centre.y, base, centre.y - halfHeight, base, centre.y + halfHeight);

    const auto colour = findColour (juce::TextButton::textColourOffId);
    g.setColour (colour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.35f));
    g.fillPath (triangle);
}
} // namespace mv
