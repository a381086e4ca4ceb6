#pragma once

/** Drawing calls of juce::Graphics for shapes that are small, or narrow, beside the view they
    are drawn in, giving what those calls give at a fraction of their cost.

    The software renderer fills a path through an edge table as tall as the whole clip, which
    it sets up and checks row by row whatever the size of the path: a shape a few pixels high
    in an 800-pixel view pays for 800 rows. Each call here narrows the clip to its shape
    first. Rounded rectangles go further: only their rounded ends are paths (the framework's
    own curves, cut at a whole row where the sides turn straight, so that nothing is covered
    twice); their straight middle is a plain rectangle, and the middle of an outline two thin
    ones, which the renderer fills directly. The falling notes' bars, hundreds of pixels tall,
    cost a fraction of what they did as framework paths.

    Any thread that draws into its own image. */

#include <juce_graphics/juce_graphics.h>

namespace mv::bounded
{
/** As g.fillPath (path). */
void fillPath (juce::Graphics& g, const juce::Path& path);

/** As g.fillRoundedRectangle (area, cornerSize). */
void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

/** As g.drawRoundedRectangle (area, cornerSize, thickness). */
void drawRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness);

/** As g.drawLine (line, thickness). */
void drawLine (juce::Graphics& g, juce::Line<float> line, float thickness);

/** As g.drawEllipse (area, thickness). */
void drawEllipse (juce::Graphics& g, juce::Rectangle<float> area, float thickness);
} // namespace mv::bounded
