/*
 * Draws a palette's legend as a row of equal swatches. paint() asks for the entries afresh, gets
 * each position and size from the static swatchGeometry, then lays down fill, edge and label in
 * that order, so the label ends up on top.
 */
#include "PaletteStrip.h"

#include "text/ScriptText.h"
#include "views/ColourContrast.h"
#include "views/PaletteLegend.h"

namespace mv
{
PaletteStrip::PaletteStrip()
    : palette (&keycolours::defaultPalette())
{
}

void PaletteStrip::setPalette (const keycolours::Palette& newPalette)
{
    palette = &newPalette;
    repaint();
}

PaletteStrip::Swatch PaletteStrip::swatchGeometry (juce::Rectangle<float> bounds, int index, int count,
                                                   bool handsPalette)
{
    // Nine or more swatches (the twelve-note palettes) get narrower gaps and smaller labels.
    const bool few = count <= 8;
    const float gap = few ? 6.0f : 3.0f;
    // Gaps lie only between swatches: 12 in a width of 393 leave 393 - 11 * 3 = 360, so 30 each,
    // and swatch 1 starts at 33. count must not be 0; paint() calls this only from inside its
    // loop.
    const float width = (bounds.getWidth() - (float) (count - 1) * gap) / (float) count;

    Swatch swatch;
    swatch.area = { bounds.getX() + (float) index * (width + gap), bounds.getY(), width, bounds.getHeight() };
    swatch.cornerRadius = few ? 6.0f : 4.0f;
    swatch.labelHeight = handsPalette ? 16.0f : (few ? 15.0f : 11.5f);
    return swatch;
}

void PaletteStrip::paint (juce::Graphics& g)
{
    const auto entries = keycolours::legendEntries (*palette);
    const int count = (int) entries.size();
    const bool hands = palette->kind == keycolours::PaletteKind::hands;

    for (int i = 0; i < count; ++i)
    {
        const auto& entry = entries[(size_t) i];
        const auto swatch = swatchGeometry (getLocalBounds().toFloat(), i, count, hands);
        const auto& r = swatch.area;

        g.setColour (entry.colour);
        g.fillRoundedRectangle (r, swatch.cornerRadius);

        // The 2-pixel outline is centred on its path, so a 1-pixel inset keeps it inside the
        // swatch; the clamps prevent negative sizes in a tiny strip.
        const juce::Rectangle<float> inner (r.getX() + 1.0f, r.getY() + 1.0f,
                                            juce::jmax (0.0f, r.getWidth() - 2.0f),
                                            juce::jmax (0.0f, r.getHeight() - 2.0f));
        g.setColour (keycolours::edgeColour (entry.colour));
        g.drawRoundedRectangle (inner, swatch.cornerRadius, 2.0f);

        g.setColour (keycolours::textColourOn (entry.colour));
        g.setFont (juce::Font (swatch.labelHeight, juce::Font::bold));
        mv::text::drawFittedText (g, entry.label, inner.toNearestInt(), juce::Justification::centred, 1,
                                  0.7f);
    }
}
} // namespace mv
