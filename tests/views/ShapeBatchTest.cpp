// Shapes gathered in a batch against the same shapes drawn one by one in the order the layers
// give: the same pixels, see-through shapes in separate sub-layers still darkening where they
// overlap, and text within a few levels of the renderer's own glyphs (light text exactly).
#include "views/ShapeBatch.h"
#include "text/ScriptText.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using mv::ShapeBatch;
namespace text = mv::text;

juce::Image drawn (const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, 160, 90, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xfffbf9f4));
    draw (g);
    return image;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest =
                std::max ({ largest, std::abs (p.getRed() - q.getRed()),
                            std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

const juce::Colour ink (0xff23262e), green (0xff1f9a57);
const juce::Rectangle<float> barA (10.3f, 20.2f, 90.0f, 16.0f), barB (40.7f, 30.6f, 90.0f, 16.0f);
const juce::Rectangle<float> headA (20.4f, 40.3f, 26.0f, 20.0f), headB (20.4f, 60.3f, 26.0f, 20.0f);
} // namespace

TEST (ShapeBatch, DrawsWhatDrawingShapeByShapeDraws)
{
    // Added out of order: a head before the bars it lies on, a stem rectangle before both.
    ShapeBatch batch;
    const auto gathered = drawn (
        [&] (juce::Graphics& g)
        {
            batch.rectangle (2, ink, { 45.5f, 10.0f, 1.6f, 60.0f });
            batch.fill (1, ink, 0).addEllipse (headA);
            batch.fill (1, ink, 2).addEllipse (headB); // touches headA: apart, as drawn in turn
            batch.fill (0, ink.withAlpha (0.16f), 0).addRoundedRectangle (barA, 8.0f);
            batch.fill (0, ink.withAlpha (0.16f), 1).addRoundedRectangle (barB, 8.0f);
            batch.stroke (1, green, juce::PathStrokeType (1.2f), 3).addEllipse (headB.reduced (0.5f));
            batch.draw (g);
        });
    const auto oneByOne = drawn (
        [&] (juce::Graphics& g)
        {
            g.setColour (ink.withAlpha (0.16f));
            g.fillRoundedRectangle (barA, 8.0f);
            g.fillRoundedRectangle (barB, 8.0f);
            g.setColour (ink);
            g.fillEllipse (headA);
            g.fillEllipse (headB);
            g.setColour (green);
            g.drawEllipse (headB.reduced (0.5f), 1.2f);
            g.setColour (ink);
            g.fillRect (juce::Rectangle<float> (45.5f, 10.0f, 1.6f, 60.0f));
        });
    EXPECT_LE (largestDifference (gathered, oneByOne), 1);

    // The overlap of the two see-through bars is darker than either bar alone.
    const auto overlap = gathered.getPixelAt (60, 33), single = gathered.getPixelAt (20, 25);
    EXPECT_LT (overlap.getBrightness(), single.getBrightness() - 0.05f);

    // Emptied once drawn: a second draw adds nothing.
    EXPECT_TRUE (batch.isEmpty());
    const auto again = drawn ([&] (juce::Graphics& g) { batch.draw (g); });
    EXPECT_EQ (again.getPixelAt (30, 50), juce::Colour (0xfffbf9f4));
}

TEST (ShapeBatch, GathersTextAsTheRendererDrawsIt)
{
    const juce::Rectangle<float> box (5.3f, 10.6f, 150.0f, 30.0f), lower (5.3f, 50.6f, 150.0f, 30.0f);
    ShapeBatch batch;
    const auto gathered = drawn (
        [&] (juce::Graphics& g)
        {
            g.setFont (juce::Font (13.5f));
            batch.text (0, ink, text::placeText (g, "Ré Fa# Sol", box, juce::Justification::centred));
            batch.text (0, green, text::placeText (g, "Do Mi", lower, juce::Justification::centred));
            batch.draw (g);
        });
    const auto drawnText = drawn (
        [&] (juce::Graphics& g)
        {
            g.setFont (juce::Font (13.5f));
            g.setColour (ink);
            text::drawText (g, "Ré Fa# Sol", box, juce::Justification::centred);
            g.setColour (green);
            text::drawText (g, "Do Mi", lower, juce::Justification::centred);
        });
    // Filled together, neighbouring glyphs whose edges share a pixel add up there rather than
    // cover one another: a few levels at most.
    EXPECT_LE (largestDifference (gathered.getClippedImage ({ 0, 0, 160, 45 }),
                                  drawnText.getClippedImage ({ 0, 0, 160, 45 })),
               16);
    // Light text keeps the renderer's drawing, which draws it heavier than its outline.
    EXPECT_EQ (largestDifference (gathered.getClippedImage ({ 0, 45, 160, 45 }),
                                  drawnText.getClippedImage ({ 0, 45, 160, 45 })),
               0);
    // Something was drawn.
    EXPECT_GT (largestDifference (gathered, drawn ([] (juce::Graphics&) {})), 100);
}
