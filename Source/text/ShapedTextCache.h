#pragma once

/** Laid-out texts kept by what made them (text, size, weight, language, width, lines,
    justification), so that a repaint draws glyphs it already has and shapes nothing new.

    Two generations of at most `capacity` entries each (TwoGenerationCache.h): texts drawn on
    every frame stay while texts no longer shown leave. Any thread (one lock). Entries are
    immutable once made and shared with the drawing code.
*/

#include "text/TextBlockLayout.h"
#include "text/TwoGenerationCache.h"

#include <functional>

namespace mv::text
{
struct LaidOutText
{
    TextBlock block;
    juce::GlyphArrangement glyphs; // top of the block at y = 0, justified in [0, width]
};

struct LayoutKey
{
    juce::String text;
    TextStyle style;
    LayoutRequest request;
    int horizontalFlags = 0;
    float horizontalScale = 1.0f;

    bool operator== (const LayoutKey&) const;
};

class ShapedTextCache
{
public:
    static constexpr size_t capacity = 2048;

    /** The cached layout for the key, made by `make` when it is not there. */
    std::shared_ptr<const LaidOutText> find (const LayoutKey&, const std::function<LaidOutText()>& make);

    /** Layouts made since the program started (cache misses): tests check that a repaint made none. */
    size_t layoutsMade() const;
    void clear();

    /** The one cache the drawing functions share. */
    static ShapedTextCache& shared();

private:
    struct KeyHash
    {
        size_t operator() (const LayoutKey&) const;
    };

    TwoGenerationCache<LayoutKey, LaidOutText, KeyHash> layouts{ capacity };
};
} // namespace mv::text
