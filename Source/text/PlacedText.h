#pragma once

/** Text placed as the drawing calls of ScriptText.h would draw it, for callers that draw it
    their own way (gathered with other shapes, for instance): the glyphs and where they go.

    Message thread, or any thread that draws into its own image. */

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

namespace mv::text
{
/** What drawText would draw: the glyphs and the move that puts them in the area; no glyphs
    when it would draw nothing. `kept` keeps the laid-out text while the glyphs are used. */
struct PlacedText
{
    std::shared_ptr<const void> kept;
    const juce::GlyphArrangement* glyphs = nullptr;
    juce::AffineTransform move;
    /** The font of every glyph, when one font lays the whole text out (JUCE's own drawing). */
    std::optional<juce::Font> font;
};

/** The text as `drawText` (ScriptText.h) would place it in the area with the context's font. */
PlacedText placeText (juce::Graphics&, const juce::String&, juce::Rectangle<float> area, juce::Justification,
                      bool useEllipsis = true);

/** Draws placed text as its GlyphArrangement draws itself, in the context's colour, without the
    copy of the context's state the arrangement makes for a font other than the context's. The
    context's font is the same after. */
void drawPlaced (juce::Graphics&, const PlacedText&);
} // namespace mv::text
