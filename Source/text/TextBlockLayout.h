#pragma once

/** Lays a text out into shaped lines no wider than a width: lines break at spaces, around
    ideographs and, where a word is wider than the line, between clusters; "\n" starts a new
    paragraph; the last line that does not fit is cut at a cluster and ends with an ellipsis
    ("…"), which follows the paragraph's direction (at the left of an Arabic line).

    `toGlyphs` places the lines for drawing: each line justified across the width, one font
    height below the other, the first baseline one ascent of the language's first face below
    the top, as JUCE places a single line.

    Any thread; nothing is shared between calls.
*/

#include "text/ShapedParagraph.h"

namespace mv::text
{
struct LayoutRequest
{
    float width = 0.0f;   // the widest a line may be; 0 or less: no limit
    int maxLines = 1;     // lines beyond are dropped and the last one kept ends in "…"
    bool wrap = false;    // break a paragraph into lines to fit the width
    bool ellipsis = true; // cut a line that stays too wide with "…" (else let it overflow)
};

struct TextBlock
{
    std::shared_ptr<const FaceList> faces; // of the first style
    TextStyle style;                       // the first style
    std::vector<StyledFaces> styles;       // every style, as the glyphs' style indices count them
    std::vector<ShapedLine> lines;
    float ascent = 0.0f;     // of the first face, pixels (the largest of the styles)
    float lineHeight = 0.0f; // the font height (the largest of the styles)
    bool cut = false;        // something was left out or ended in "…"

    float widest() const;
    float height() const { return lineHeight * (float) lines.size(); }
};

TextBlock layoutText (const juce::String& text, const TextStyle&, const LayoutRequest&);

/** A piece of a text in a style of its own. */
struct TextSpan
{
    juce::String text;
    TextStyle style;
};

/** The spans as one text, each piece shaped in its own style; the paragraph direction is the
    first span's. Lines are as high as the tallest style. */
TextBlock layoutSpans (const std::vector<TextSpan>& spans, const LayoutRequest&);

/** The lines as positioned glyphs, the top of the block at y = 0 and lines justified
    horizontally (only the horizontal flags are used) in [0, width]; horizontal scale squeezes
    the glyphs and their positions towards x = 0. */
juce::GlyphArrangement toGlyphs (const TextBlock&, float width, juce::Justification,
                                 float horizontalScale = 1.0f);
} // namespace mv::text
