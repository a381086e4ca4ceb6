#pragma once

/** Shapes gathered over a paint and drawn a few at a time: one path per layer, colour and
    stroke, filled (or stroked) once at the end, layer by layer.

    The software renderer allocates for every shape it fills that is not a plain rectangle (an
    edge table, its clip region) and sets up an edge table as tall as the clip for it; a staff
    of notes drawn head by head, bar by bar and glyph by glyph paid that for every note of every
    frame. Gathered here, a paint costs a fill per colour whatever the number of notes, and the
    paths keep their storage from paint to paint, so that a paint of the same passage allocates
    nothing per note.

    Shapes of one group are filled together, as their union: overlapping see-through shapes no
    longer darken where they meet. Callers keep such shapes apart in separate layers (the
    `sub` index: for example the parity of a staff position, for bars one step apart).
    Rectangles keep their order in their layer, drawn as the renderer fills rectangles.

    Text is gathered as the outlines of its glyphs, placed as the renderer places them (on a
    whole row, with the framework's vertical hinting), when it is laid out in one font. The
    renderer draws light text a little heavier than its outline: such text, and text shaped
    from several faces, is kept and drawn in its turn as the renderer draws it.

    Message thread; one batch per view. */

#include "text/PlacedText.h"

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>
#include <vector>

namespace mv
{
class ShapeBatch
{
public:
    /** The order layers are drawn in: a lower layer goes under a higher one. */
    static constexpr int subLayers = 512;

    /** The path of shapes to fill in that colour, in layer `layer` (0 drawn first), sub-layer
        `sub` (0 .. subLayers - 1). */
    juce::Path& fill (int layer, juce::Colour colour, int sub = 0);

    /** The path of lines to stroke with that stroke and colour. */
    juce::Path& stroke (int layer, juce::Colour colour, const juce::PathStrokeType& type, int sub = 0);

    /** A rectangle filled in that colour, in its layer, after the rectangles added before it. */
    void rectangle (int layer, juce::Colour colour, juce::Rectangle<float> area);

    /** Whether text is gathered as glyph outlines (only where the context draws pixel for
        pixel, as the renderer then places glyphs on whole rows); else it is kept and drawn in
        its turn. */
    void gatherGlyphs (bool outlines) { glyphOutlines = outlines; }

    /** Text placed by text::placeText, in that colour: its glyphs' outlines join the path to
        fill, or in a light colour the text is kept and drawn glyph by glyph in its turn. */
    void text (int layer, juce::Colour colour, const text::PlacedText& placed);

    /** Draws everything gathered, layer by layer, and empties the batch (keeping its storage). */
    void draw (juce::Graphics& g);

    /** True when nothing is gathered. */
    bool isEmpty() const { return used.empty(); }

private:
    struct GroupKey
    {
        int order = 0; ///< layer * subLayers + sub
        juce::uint32 argb = 0;
        bool stroked = false;
        float thickness = 0.0f;
        int joint = 0, end = 0;
        bool operator== (const GroupKey&) const = default;
    };
    struct GroupKeyHash
    {
        size_t operator() (const GroupKey& key) const noexcept;
    };
    struct Group
    {
        GroupKey key;
        juce::Colour colour;
        juce::PathStrokeType type{ 1.0f };
        juce::Path path;
        std::vector<juce::Rectangle<float>> rectangles;
        std::vector<text::PlacedText> texts; ///< light text, drawn by the renderer
        bool inUse = false;
        size_t firstUse = 0; ///< its place among the groups of this paint
    };

    Group& groupFor (int order, juce::Colour colour, bool stroked, const juce::PathStrokeType& type);

    struct GlyphKey
    {
        const juce::Typeface* typeface = nullptr;
        juce::juce_wchar character = 0;
        float height = 0.0f;
        bool operator== (const GlyphKey&) const = default;
    };
    struct GlyphKeyHash
    {
        size_t operator() (const GlyphKey& key) const noexcept;
    };
    /** A character's outline at a font height, hinted as the renderer hints it, in font units. */
    const juce::Path& outlineOf (const juce::Font& font, juce::juce_wchar character);

    std::vector<Group> groups; ///< kept from paint to paint with their paths' storage
    std::unordered_map<GroupKey, size_t, GroupKeyHash> index; ///< groups by key
    std::vector<size_t> used; ///< groups in use, in the order they were first used
    juce::Path outline;       ///< a stroked group's outline, kept for its storage
    size_t last = 0;          ///< the group used last: shapes come in runs
    bool glyphOutlines = true;
    std::unordered_map<GlyphKey, juce::Path, GlyphKeyHash> outlines;
    std::vector<juce::Typeface::Ptr> typefaces; ///< kept alive while their outlines are
};
} // namespace mv
