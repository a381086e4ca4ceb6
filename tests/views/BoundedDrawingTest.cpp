// The bounded drawing calls against the framework's own: the same shapes on the same
// background differ at most in the shading of edge pixels, never in a flat area, and never by
// a seam where a rounded end meets the straight middle of a translucent bar.
#include "views/BoundedDrawing.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Draw = std::function<void (juce::Graphics&)>;

// Renders one drawing on a fresh image. The background is opaque, so blended pixels stay opaque
// too and the comparison can leave alpha out.
juce::Image drawn (const Draw& draw)
{
    juce::Image image (juce::Image::ARGB, 120, 420, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1a2536));
    draw (g);
    return image;
}

struct Difference
{
    int inFlatAreas = 0; ///< pixels inside a flat area of the framework's drawing that differ
    int largest = 0;     ///< the largest difference of a channel anywhere
};

int channelDifference (juce::Colour p, juce::Colour q)
{
    return std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                       std::abs (p.getBlue() - q.getBlue()) });
}

/** Edge pixels may be shaded differently; a pixel whose neighbours all have its colour in the
    framework's drawing lies in a flat area (a bar's middle, a seam's row), where nothing may
    differ. */
Difference differenceOf (const juce::Image& framework, const juce::Image& bounded)
{
    Difference d;
    // The outermost ring of pixels is skipped, because the flatness test reads all eight
    // neighbours and would leave the image there.
    for (int y = 1; y + 1 < framework.getHeight(); ++y)
        for (int x = 1; x + 1 < framework.getWidth(); ++x)
        {
            const auto p = framework.getPixelAt (x, y);
            const int delta = channelDifference (p, bounded.getPixelAt (x, y));
            d.largest = std::max (d.largest, delta);
            // Flatness is judged on the framework's image alone. A seam in the bounded image would
            // break up its own surroundings, and a test on that image would then dismiss it as an
            // edge.
            bool flat = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    flat = flat && framework.getPixelAt (x + dx, y + dy) == p;
            // A difference of 1 is tolerated, since blending the same colour in another way can
            // round a channel by one level.
            d.inFlatAreas += flat && delta > 1 ? 1 : 0;
        }
    return d;
}
} // namespace

TEST (BoundedDrawing, DrawsWhatTheFrameworkDraws)
{
    // Translucency is what makes a seam visible: where two parts overlap, 0.75 painted twice
    // covers 1 - 0.25 * 0.25 = 0.9375 of the background, while an opaque colour would look the
    // same after both passes.
    const juce::Colour translucent = juce::Colour (0xffd946b0).withAlpha (0.75f);
    struct Case
    {
        const char* what;
        Draw framework, bounded;
    };
    // Fractional positions put the sides inside pixels, so antialiased edges get compared as well.
    // The tall bar runs from y 10.6 to 390.8 and has a long straight middle, whereas the small one
    // keeps 9.5 - 2 * 4 = 1.5 px between its rounded ends.
    const juce::Rectangle<float> tall (20.3f, 10.6f, 17.4f, 380.2f), small (50.5f, 30.25f, 14.0f, 9.5f);
    // With a width of 2, the corner size of 4 used below is larger than half the bar, so the
    // corners have to be limited to fit.
    const juce::Rectangle<float> thin (90.2f, 40.7f, 2.0f, 200.0f);
    const Case cases[] = {
        { "a tall translucent bar",
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              g.fillRoundedRectangle (tall, 4.0f);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              mv::bounded::fillRoundedRectangle (g, tall, 4.0f);
          } },
        { "its glow",
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent.withAlpha (0.28f));
              g.fillRoundedRectangle (tall.expanded (3.0f), 6.0f);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent.withAlpha (0.28f));
              mv::bounded::fillRoundedRectangle (g, tall.expanded (3.0f), 6.0f);
          } },
        { "its outline",
          [&] (juce::Graphics& g)
          {
              g.setColour (juce::Colours::white.withAlpha (0.75f));
              // A stroke is centred on its path: 1.2 px reach 0.6 outwards from a rectangle inset
              // by 0.5, so the outline ends 0.1 px outside the bar.
              g.drawRoundedRectangle (tall.reduced (0.5f), 4.0f, 1.2f);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (juce::Colours::white.withAlpha (0.75f));
              mv::bounded::drawRoundedRectangle (g, tall.reduced (0.5f), 4.0f, 1.2f);
          } },
        { "a thick outline",
          [&] (juce::Graphics& g)
          {
              g.setColour (juce::Colours::white);
              g.drawRoundedRectangle (tall.reduced (0.5f), 4.0f, 2.5f);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (juce::Colours::white);
              mv::bounded::drawRoundedRectangle (g, tall.reduced (0.5f), 4.0f, 2.5f);
          } },
        { "a short bar",
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              g.fillRoundedRectangle (small, 4.0f);
              g.drawRoundedRectangle (small, 4.0f, 1.2f);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              mv::bounded::fillRoundedRectangle (g, small, 4.0f);
              mv::bounded::drawRoundedRectangle (g, small, 4.0f, 1.2f);
          } },
        { "a thin bar",
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              g.fillRoundedRectangle (thin, 4.0f);
              g.drawRoundedRectangle (thin, 4.0f, 1.2f);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              mv::bounded::fillRoundedRectangle (g, thin, 4.0f);
              mv::bounded::drawRoundedRectangle (g, thin, 4.0f, 1.2f);
          } },
        { "lines and a ring",
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              // The line ends near y 60 and the ring begins near y 200, so the two shapes share
              // one image without touching.
              g.drawLine ({ 10.0f, 10.0f, 80.0f, 60.0f }, 4.5f);
              g.drawEllipse ({ 30.0f, 200.0f, 40.0f, 40.0f }, 2.5f);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (translucent);
              mv::bounded::drawLine (g, { 10.0f, 10.0f, 80.0f, 60.0f }, 4.5f);
              mv::bounded::drawEllipse (g, { 30.0f, 200.0f, 40.0f, 40.0f }, 2.5f);
          } },
    };
    for (const auto& c : cases)
    {
        const auto d = differenceOf (drawn (c.framework), drawn (c.bounded));
        EXPECT_EQ (d.inFlatAreas, 0) << c.what;
        // This limit takes in the edge pixels too: their shading may differ by up to 47 of 255
        // levels in a channel.
        EXPECT_LT (d.largest, 48) << c.what;
    }
}
