/*  makelogo: draws the logo of Quenbrel Piano and writes it as a PNG with an alpha channel.

    The logo is the program's own drawing: an emblem of piano keys under a quaver on the left,
    the name on the right, on a transparent ground so that it sits on the About and Credits
    banners (cream) as on any other light ground. It is 1774 x 887 pixels, twice the size it is
    ever shown at, so it only ever scales down.

        makelogo OUT.png

    The committed copy lives in Resources/images/QuenbrelLogo.png and is embedded by the build.
    Exit status 0 when written, 1 when the file cannot be written, 2 for a missing argument.
*/

#include "viewshot/ViewSnapshot.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
const juce::Colour ink (0xff23262e);
const juce::Colour accent (0xff2f6fe0);
const juce::Colour deepAccent (0xff1d4fae);

void drawEmblem (juce::Graphics& g, juce::Rectangle<float> box)
{
    g.setColour (accent);
    g.fillRoundedRectangle (box, box.getWidth() * 0.18f);

    // Five white keys with three black ones, in the lower part of the emblem.
    auto keys = box.reduced (box.getWidth() * 0.12f).withTrimmedTop (box.getHeight() * 0.36f);
    const float keyWidth = keys.getWidth() / 5.0f;
    for (int i = 0; i < 5; ++i)
    {
        const juce::Rectangle<float> key (keys.getX() + (float) i * keyWidth, keys.getY(), keyWidth,
                                          keys.getHeight());
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (key.reduced (keyWidth * 0.05f, 0.0f), keyWidth * 0.12f);
    }
    g.setColour (ink);
    for (int i : { 1, 2, 4 })
    {
        const float centre = keys.getX() + (float) i * keyWidth;
        g.fillRoundedRectangle (
            { centre - keyWidth * 0.3f, keys.getY(), keyWidth * 0.6f, keys.getHeight() * 0.6f },
            keyWidth * 0.1f);
    }

    // A quaver above the keys.
    const float unit = box.getWidth() / 100.0f;
    const juce::Point<float> head (box.getX() + 40.0f * unit, box.getY() + 30.0f * unit);
    g.setColour (juce::Colours::white);
    g.fillEllipse (head.x - 8.0f * unit, head.y - 5.5f * unit, 16.0f * unit, 11.0f * unit);
    const float stemX = head.x + 5.4f * unit;
    g.fillRect (stemX, box.getY() + 8.0f * unit, 2.6f * unit, head.y - box.getY() - 8.0f * unit);
    juce::Path flag;
    flag.startNewSubPath (stemX + 1.3f * unit, box.getY() + 8.0f * unit);
    flag.cubicTo (stemX + 6.0f * unit, box.getY() + 14.0f * unit, stemX + 18.0f * unit,
                  box.getY() + 14.0f * unit, stemX + 14.0f * unit, box.getY() + 27.0f * unit);
    g.strokePath (flag, juce::PathStrokeType (2.6f * unit, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

/** A line of text as an outline scaled to fill the width of the box, left-aligned, its
    baseline at the box's bottom. */
void drawWord (juce::Graphics& g, const juce::String& word, juce::Font font, juce::Rectangle<float> box,
               juce::Colour colour)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, word, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto bounds = outline.getBounds();
    const float scale = std::min (box.getWidth() / bounds.getWidth(), box.getHeight() / bounds.getHeight());
    outline.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getBottom())
                                .scaled (scale)
                                .translated (box.getX(), box.getBottom()));
    g.setColour (colour);
    g.fillPath (outline);
}

juce::Image drawLogo()
{
    juce::Image image (juce::Image::ARGB, 1774, 887, true);
    juce::Graphics g (image);
    drawEmblem (g, { 70.0f, 113.0f, 660.0f, 660.0f });
    drawWord (g, "Quenbrel", juce::Font (200.0f, juce::Font::bold), { 800.0f, 200.0f, 900.0f, 300.0f }, ink);
    drawWord (g, "PIANO", juce::Font (200.0f, juce::Font::bold), { 806.0f, 560.0f, 560.0f, 150.0f },
              deepAccent);
    g.setColour (accent);
    g.fillRoundedRectangle ({ 1400.0f, 600.0f, 300.0f, 24.0f }, 12.0f);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc != 2)
    {
        std::cerr << "usage: makelogo OUT.png\n";
        return 2;
    }
    juce::String error;
    const auto target =
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (!mv::writePng (drawLogo(), target, error))
    {
        std::cerr << "makelogo: " << error << "\n";
        return 1;
    }
    std::cout << target.getFullPathName() << "\n";
    return 0;
}
