#pragma once

/** A row of swatches showing a key colour palette's legend: one rounded swatch per entry (hand,
    finger, note or degree), each with its label written in a readable colour on it.

    Shown under the palette list of the settings' "Affichage" page and at the foot of the
    personal colour editor. The labels are read from the palette at each paint, so a change of
    the note naming or of the learner's own colours shows on the next repaint. Message thread.
*/

#include "views/KeyPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class PaletteStrip : public juce::Component
{
public:
    PaletteStrip();

    /** The palette shown; a reference into the palette table, which lives as long as the
        process. Repaints. */
    void setPalette (const keycolours::Palette& palette);
    const keycolours::Palette& getPalette() const noexcept { return *palette; }

    /** Where and how swatch i of n is drawn in a strip of the given bounds. */
    struct Swatch
    {
        juce::Rectangle<float> area;
        float cornerRadius = 0.0f;
        float labelHeight = 0.0f;
    };
    static Swatch swatchGeometry (juce::Rectangle<float> bounds, int index, int count, bool handsPalette);

    void paint (juce::Graphics&) override;

private:
    const keycolours::Palette* palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaletteStrip)
};
} // namespace mv
