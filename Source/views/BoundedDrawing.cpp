#include "BoundedDrawing.h"

#include <algorithm>
#include <cmath>

namespace mv::bounded
{
namespace
{
/** The clip narrowed to an area (in the context's coordinates) until it goes out of scope. */
class ClipTo
{
public:
    ClipTo (juce::Graphics& graphics, juce::Rectangle<float> area)
        : saved (graphics)
    {
        graphics.reduceClipRegion (area.getSmallestIntegerContainer());
    }

private:
    juce::Graphics::ScopedSaveState saved;
};

/** The framework's rounded rectangle (Path::addRoundedRectangle) from its top edge down to the
    row `seam`, which lies where its sides are straight. */
void addTopEnd (juce::Path& path, float x, float y, float w, juce::Point<float> cs, float seam)
{
    const float cs45x = cs.x * 0.45f, cs45y = cs.y * 0.45f, x2 = x + w;
    path.startNewSubPath (x, y + cs.y);
    path.cubicTo (x, y + cs45y, x + cs45x, y, x + cs.x, y);
    path.lineTo (x2 - cs.x, y);
    path.cubicTo (x2 - cs45x, y, x2, y + cs45y, x2, y + cs.y);
    path.lineTo (x2, seam);
    path.lineTo (x, seam);
    path.closeSubPath();
}

/** The same from the row `seam` down to its bottom edge y2. */
void addBottomEnd (juce::Path& path, float x, float y2, float w, juce::Point<float> cs, float seam)
{
    const float cs45x = cs.x * 0.45f, cs45y = cs.y * 0.45f, x2 = x + w;
    path.startNewSubPath (x, seam);
    path.lineTo (x2, seam);
    path.lineTo (x2, y2 - cs.y);
    path.cubicTo (x2, y2 - cs45y, x2 - cs45x, y2, x2 - cs.x, y2);
    path.lineTo (x + cs.x, y2);
    path.cubicTo (x + cs45x, y2, x, y2 - cs45y, x, y2 - cs.y);
    path.closeSubPath();
}

/** The corner sizes the framework would use for this rectangle. */
juce::Point<float> cornerOf (juce::Rectangle<float> area, float cornerSize)
{
    return { std::min (cornerSize, area.getWidth() * 0.5f), std::min (cornerSize, area.getHeight() * 0.5f) };
}
} // namespace

void fillPath (juce::Graphics& g, const juce::Path& path)
{
    ClipTo clip (g, path.getBounds());
    g.fillPath (path);
}

void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto cs = cornerOf (area, cornerSize);
    const float top = std::ceil (y + cs.y), bottom = std::floor (y + h - cs.y);
    if (!(w > 0.0f) || !(bottom - top >= 1.0f))
    {
        ClipTo clip (g, area);
        g.fillRoundedRectangle (area, cornerSize);
        return;
    }

    juce::Path end;
    addTopEnd (end, x, y, w, cs, top);
    fillPath (g, end);
    end.clear();
    addBottomEnd (end, x, y + h, w, cs, bottom);
    fillPath (g, end);
    g.fillRect (juce::Rectangle<float> (x, top, w, bottom - top));
}

void drawRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness)
{
    // The stroke of the rounded rectangle: the ring between the rectangle grown by half the
    // thickness (its corners grown as much) and the rectangle shrunk by it.
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto cs = cornerOf (area, cornerSize);
    const float half = thickness * 0.5f;
    const float straight = std::max (cs.y, half);
    const float top = std::ceil (y + straight), bottom = std::floor (y + h - straight);
    if (!(thickness > 0.0f) || !(w > thickness) || !(h > thickness) || !(bottom - top >= 1.0f))
    {
        ClipTo clip (g, area.expanded (half + 1.0f));
        g.drawRoundedRectangle (area, cornerSize, thickness);
        return;
    }

    const float ox = x - half, ow = w + thickness, ix = x + half, iw = w - thickness;
    const juce::Point<float> outer (cs.x + half, cs.y + half);
    const juce::Point<float> inner (std::max (cs.x - half, 0.0f), std::max (cs.y - half, 0.0f));

    juce::Path end;
    end.setUsingNonZeroWinding (false);
    addTopEnd (end, ox, y - half, ow, outer, top);
    addTopEnd (end, ix, y + half, iw, inner, top);
    fillPath (g, end);
    end.clear();
    addBottomEnd (end, ox, y + h + half, ow, outer, bottom);
    addBottomEnd (end, ix, y + h - half, iw, inner, bottom);
    fillPath (g, end);

    g.fillRect (juce::Rectangle<float> (ox, top, thickness, bottom - top));
    g.fillRect (juce::Rectangle<float> (x + w - half, top, thickness, bottom - top));
}

void drawLine (juce::Graphics& g, juce::Line<float> line, float thickness)
{
    ClipTo clip (g, juce::Rectangle<float> (line.getStart(), line.getEnd()).expanded (thickness + 1.0f));
    g.drawLine (line, thickness);
}

void drawEllipse (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    ClipTo clip (g, area.expanded (thickness + 1.0f));
    g.drawEllipse (area, thickness);
}
} // namespace mv::bounded
