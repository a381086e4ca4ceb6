#include "ShapeBatch.h"

#include "BoundedDrawing.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mv
{
namespace
{
/** Groups kept when a paint is done: beyond this they are all dropped and made again (colours
    come and go with the palette and the notes' states). */
constexpr size_t keptGroups = 2048;
} // namespace

size_t ShapeBatch::GlyphKeyHash::operator() (const GlyphKey& key) const noexcept
{
    return std::hash<const void*>() (key.typeface) ^ (std::hash<int>() ((int) key.character) * 31u)
           ^ (std::hash<float>() (key.height) * 131u);
}

size_t ShapeBatch::GroupKeyHash::operator() (const GroupKey& key) const noexcept
{
    size_t h = std::hash<int>() (key.order);
    h = h * 1000003u ^ std::hash<juce::uint32>() (key.argb);
    h = h * 1000003u ^ std::hash<float>() (key.thickness);
    return h * 1000003u ^ (size_t) (key.stroked ? 1 + key.joint * 4 + key.end : 0);
}

ShapeBatch::Group& ShapeBatch::groupFor (int order, juce::Colour colour, bool stroked,
                                         const juce::PathStrokeType& type)
{
    GroupKey key;
    key.order = order;
    key.argb = colour.getARGB();
    key.stroked = stroked;
    if (stroked)
    {
        key.thickness = type.getStrokeThickness();
        key.joint = (int) type.getJointStyle();
        key.end = (int) type.getEndStyle();
    }

    size_t i = last;
    if (i >= groups.size() || !(groups[i].key == key))
    {
        if (const auto found = index.find (key); found != index.end())
            i = found->second;
        else
        {
            i = groups.size();
            auto& group = groups.emplace_back();
            group.key = key;
            group.colour = colour;
            group.type = type;
            index.emplace (key, i);
        }
    }
    last = i;
    auto& group = groups[i];
    if (!group.inUse)
    {
        group.inUse = true;
        group.firstUse = used.size();
        used.push_back (i);
    }
    return group;
}

juce::Path& ShapeBatch::fill (int layer, juce::Colour colour, int sub)
{
    return groupFor (layer * subLayers + sub, colour, false, juce::PathStrokeType (1.0f)).path;
}

juce::Path& ShapeBatch::stroke (int layer, juce::Colour colour, const juce::PathStrokeType& type, int sub)
{
    return groupFor (layer * subLayers + sub, colour, true, type).path;
}

void ShapeBatch::rectangle (int layer, juce::Colour colour, juce::Rectangle<float> area)
{
    groupFor (layer * subLayers, colour, false, juce::PathStrokeType (1.0f)).rectangles.push_back (area);
}

const juce::Path& ShapeBatch::outlineOf (const juce::Font& font, juce::juce_wchar character)
{
    const auto typeface = font.getTypefacePtr();
    const GlyphKey key{ typeface.get(), character, font.getHeight() };
    if (const auto found = outlines.find (key); found != outlines.end())
        return found->second;

    if (std::find (typefaces.begin(), typefaces.end(), typeface) == typefaces.end())
        typefaces.push_back (typeface);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    juce::Path outline;
    // The renderer hints the outline of a typeface of its own kind, and takes a custom
    // typeface's (every face read through FreeType) as it is.
    if (typeface != nullptr && !glyphs.isEmpty() && typeface->getOutlineForGlyph (glyphs[0], outline)
        && !outline.isEmpty() && dynamic_cast<juce::CustomTypeface*> (typeface.get()) == nullptr)
        typeface->applyVerticalHintingTransform (font.getHeight(), outline);
    return outlines.emplace (key, std::move (outline)).first->second;
}

void ShapeBatch::text (int layer, juce::Colour colour, const text::PlacedText& placed)
{
    if (placed.glyphs == nullptr)
        return;
    // The renderer strengthens the edges of glyphs drawn in a colour brighter than half;
    // underlines are its own too.
    if (!glyphOutlines || !placed.font.has_value() || placed.font->isUnderlined()
        || colour.getBrightness() > 0.5f)
    {
        groupFor (layer * subLayers, colour, false, juce::PathStrokeType (1.0f)).texts.push_back (placed);
        return;
    }
    auto& path = fill (layer, colour);
    const auto& font = *placed.font;
    const float height = font.getHeight();
    for (const auto& glyph : *placed.glyphs)
    {
        if (glyph.isWhitespace())
            continue;
        // As the renderer draws a cached glyph: its outline at the font's size, put down on
        // the whole row nearest its baseline.
        const auto at =
            juce::Point<float> (glyph.getLeft(), glyph.getBaselineY()).transformedBy (placed.move);
        path.addPath (outlineOf (font, glyph.getCharacter()),
                      juce::AffineTransform::scale (height * font.getHorizontalScale(), height)
                          .translated (at.x, (float) juce::roundToInt (at.y)));
    }
}

void ShapeBatch::draw (juce::Graphics& g)
{
    std::sort (used.begin(), used.end(),
               [&] (size_t a, size_t b)
               {
                   const auto& x = groups[a];
                   const auto& y = groups[b];
                   return x.key.order != y.key.order ? x.key.order < y.key.order : x.firstUse < y.firstUse;
               });
    for (const size_t i : used)
    {
        auto& group = groups[i];
        g.setColour (group.colour);
        for (const auto& area : group.rectangles)
            g.fillRect (area);
        // Each shape filled within its own bounds: the renderer sets up its edge table over the
        // whole clip otherwise, row by row.
        if (!group.path.isEmpty())
        {
            if (group.key.stroked)
            {
                group.type.createStrokedPath (outline, group.path, {},
                                              g.getInternalContext().getPhysicalPixelScaleFactor());
                bounded::fillPath (g, outline);
            }
            else
                bounded::fillPath (g, group.path);
        }
        for (const auto& placed : group.texts)
            text::drawPlaced (g, placed);
        group.path.clear();
        group.rectangles.clear();
        group.texts.clear();
        group.inUse = false;
    }
    used.clear();

    if (groups.size() > keptGroups)
    {
        groups.clear();
        index.clear();
    }
    if (outlines.size() > 4096)
        outlines.clear();
}
} // namespace mv
