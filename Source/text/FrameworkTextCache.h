#pragma once

/** The framework's own layouts of the texts it draws itself (ScriptText.h: plain Latin, Greek
    and Cyrillic in its default face), kept by what made them (text, font, the box's size,
    justification, lines) and laid out at the box's origin, so that a text drawn again in a
    box of the same size, wherever the box now is, draws glyphs and lays nothing out.

    The framework keeps layouts too, but by the box's place as well: a text that moves, as the
    note names on the falling bars do at every frame, is laid out again every time, which cost
    more than drawing it.

    Two generations of at most `capacity` entries each (TwoGenerationCache.h): texts drawn on
    every frame stay while texts no longer shown leave. Any thread (one lock); entries are
    immutable once made and shared with the drawing code. */

#include "text/TwoGenerationCache.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace mv::text
{
struct FrameworkLayoutKey
{
    enum class Kind
    {
        line,  ///< Graphics::drawText: one line, cut (with "…" when asked) to the width
        fitted ///< Graphics::drawFittedText
    };

    Kind kind = Kind::line;
    juce::String text;
    juce::Font font;
    float width = 0.0f, height = 0.0f;
    int justification = 0;
    bool ellipsis = false;               ///< line
    int maxLines = 1;                    ///< fitted
    float minimumHorizontalScale = 0.0f; ///< fitted

    bool operator== (const FrameworkLayoutKey&) const;
};

class FrameworkTextCache
{
public:
    static constexpr size_t capacity = 2048;

    /** The layout for the key, at the origin, made as the framework makes it when not there. */
    std::shared_ptr<const juce::GlyphArrangement> find (const FrameworkLayoutKey&);

    /** The one cache the drawing functions share. */
    static FrameworkTextCache& shared();

private:
    struct KeyHash
    {
        size_t operator() (const FrameworkLayoutKey&) const;
    };

    static juce::GlyphArrangement make (const FrameworkLayoutKey&);

    TwoGenerationCache<FrameworkLayoutKey, juce::GlyphArrangement, KeyHash> layouts{ capacity };
};
} // namespace mv::text
