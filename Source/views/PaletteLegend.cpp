/*
 * Builds the legend by asking colourFor for the colour of sample notes, with the same palette the
 * caller passes in, so the strip follows the colouring rules instead of repeating them. The
 * palette's kind decides which samples are taken and how they are labelled.
 */
#include "PaletteLegend.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"

namespace mv::keycolours
{
std::vector<LegendEntry> legendEntries (const Palette& palette)
{
    constexpr int middleC = 60;
    // One fixed key for all samples, so the legend does not change with the song.
    const KeyContext cMajor;
    auto colourOf = [&] (int note, int hand, int finger)
    { return colourFor (palette, note, hand, finger, cMajor); };

    std::vector<LegendEntry> entries;
    switch (palette.kind)
    {
        case PaletteKind::hands:
            entries.push_back ({ colourOf (middleC, 0, 0), i18n::translate ("Main droite") });
            entries.push_back ({ colourOf (middleC, 1, 0), i18n::translate ("Main gauche") });
            // Only the learner's own colours can give the pedal a colour of its own; the
            // built-in rows paint pedal notes in the left-hand colour.
            if (!palette.pedal.isTransparent() && palette.custom)
                entries.push_back ({ colourOf (middleC, 2, 0), i18n::translate ("Pédale") });
            break;
        case PaletteKind::fingers:
            for (int finger = 1; finger <= 5; ++finger)
                entries.push_back ({ colourOf (middleC, 0, finger), juce::String (finger) });
            break;
        case PaletteKind::twelve:
            for (int note = middleC; note < middleC + 12; ++note)
                entries.push_back ({ colourOf (note, 0, 0), i18n::noteName (note) });
            break;
        // Degrees are read straight from the palette's seven naturals, index 0 being degree 1,
        // without going through a note or a key.
        case PaletteKind::degrees:
            for (int degree = 0; degree < 7; ++degree)
                entries.push_back ({ palette.naturals[(size_t) degree], juce::String (degree + 1) });
            break;
        case PaletteKind::naturals:
        case PaletteKind::plain:
            // A plain palette takes the same path, so it also gives seven entries.
            for (int note : { 60, 62, 64, 65, 67, 69, 71 })
                entries.push_back ({ colourOf (note, 0, 0), i18n::noteName (note) });
            break;
    }
    return entries;
}
} // namespace mv::keycolours
