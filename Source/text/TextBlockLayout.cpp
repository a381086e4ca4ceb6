/*
 * Turns styled text into shaped lines, and those lines into glyphs at their drawing positions.
 * layoutSpans gathers the characters of its spans into paragraphs, chooses a character range for
 * each line, limits the number of ranges and only then shapes those that are left, so a range can
 * still be widened or shortened cheaply. layoutText is the same path with a single span. toGlyphs
 * works from the finished block alone and relies on its styles keeping the order of the spans,
 * because each glyph names its style by index.
 */
#include "TextBlockLayout.h"

#include "text/ShapedParagraph.h"

#include <algorithm>

namespace mv::text
{
namespace
{
// Half-open: the character at end belongs to the next line or to the spaces skipped between them.
struct LineRange
{
    size_t paragraph = 0;
    int start = 0, end = 0;
};

void breakParagraph (const ShapedParagraph& p, size_t index, float width, std::vector<LineRange>& out)
{
    const int n = p.size();
    int a = 0;
    // The body runs once even when n is 0, so an empty paragraph still yields a range and keeps
    // its height in the block.
    do
    {
        if (p.width (a, n) <= width || a >= n)
        {
            out.push_back ({ index, a, n });
            return;
        }
        int best = -1;
        for (int b = a + 1; b < n; ++b)
            if (p.canBreakBefore (b))
            {
                if (p.width (a, b) > width)
                    break;
                best = b;
            }
        if (best < 0)
        {
            // A word wider than the line: as many whole clusters as fit, at least one.
            int firstCluster = -1, fit = -1;
            for (int b = a + 1; b < n; ++b)
                if (p.isClusterStart (b))
                {
                    if (firstCluster < 0)
                        firstCluster = b;
                    if (p.width (a, b) > width)
                        break;
                    fit = b;
                }
            // Either way best ends up greater than a, even if the piece overflows, so the loop
            // moves on however narrow the width is.
            best = fit >= 0 ? fit : (firstCluster >= 0 ? firstCluster : n);
        }
        out.push_back ({ index, a, best });
        a = best;
        // Spaces left at the break would indent the next line. If they reach the end of the
        // paragraph, the loop ends without adding an empty line.
        while (a < n && isLineSpace (p.text()[(size_t) a]))
            ++a;
    } while (a < n);
}

// Tries ever shorter ends, from b back towards a, and measures each with the ellipsis already
// attached. When none fits, c stays at a and the line is the ellipsis alone.
ShapedLine cutWithEllipsis (const ShapedParagraph& p, int a, int b, float width)
{
    int c = a;
    for (int candidate = b; candidate > a; --candidate)
        if (p.isClusterStart (candidate))
        {
            const auto shortened = p.withEllipsis (a, candidate);
            if (shortened.width (0, shortened.size()) <= width)
            {
                c = candidate;
                break;
            }
        }
    c = p.trimmedEnd (a, c);
    const auto shortened = p.withEllipsis (a, c);
    auto line = shortened.shape (0, shortened.size());
    // The shortened paragraph counts its characters from 0; adding a turns the clusters back into
    // indices of the whole paragraph.
    for (auto& g : line.glyphs)
        g.cluster += a;
    line.start = a;
    line.end = b;
    line.cut = true;
    return line;
}
} // namespace

float TextBlock::widest() const
{
    float w = 0.0f;
    for (const auto& line : lines)
        w = std::max (w, line.width);
    return w;
}

TextBlock layoutText (const juce::String& text, const TextStyle& style, const LayoutRequest& request)
{
    return layoutSpans ({ TextSpan{ text, style } }, request);
}

TextBlock layoutSpans (const std::vector<TextSpan>& spans, const LayoutRequest& request)
{
    TextBlock block;
    for (const auto& span : spans)
        block.styles.push_back ({ span.style, uiFaces (span.style.language, span.style.bold) });
    // With no spans a default style stands in, so that front() below is valid and the block still
    // has a line height.
    if (block.styles.empty())
        block.styles.push_back ({ TextStyle{}, uiFaces ({}, false) });
    block.style = block.styles.front().style;
    block.faces = block.styles.front().faces;
    for (const auto& s : block.styles)
    {
        block.lineHeight = std::max (block.lineHeight, s.style.height);
        block.ascent =
            std::max (block.ascent, s.faces->faces.empty() ? s.style.height * 0.8f
                                                           : s.faces->faces.front()->getAscent()
                                                                 * s.faces->heightOf (0, s.style.height));
    }

    // Paragraphs at each line feed, every character keeping the index of its span.
    std::vector<ShapedParagraph> paragraphs;
    std::u32string chars;
    std::vector<unsigned char> styleOf;
    bool anything = false; // as JUCE splits lines: an empty text has none, a final "\n" ends an empty one
    const auto endParagraph = [&]
    {
        // Moving leaves the two buffers in an unspecified state, so they are cleared before the
        // next paragraph fills them.
        paragraphs.emplace_back (std::move (chars), block.styles, std::move (styleOf));
        chars.clear();
        styleOf.clear();
    };
    for (size_t i = 0; i < spans.size(); ++i)
        for (auto p = spans[i].text.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            anything = true;
            if (c == '\n')
                endParagraph();
            else if (c != '\r')
            {
                chars.push_back ((char32_t) c);
                // The index has to fit in a byte: characters of span 255 and of later spans all
                // share style 255.
                styleOf.push_back ((unsigned char) std::min<size_t> (i, 255));
            }
        }
    if (anything)
        endParagraph();

    const bool limited = request.width > 0.0f;
    std::vector<LineRange> ranges;
    for (size_t i = 0; i < paragraphs.size(); ++i)
    {
        if (request.wrap && limited)
            breakParagraph (paragraphs[i], i, request.width, ranges);
        else
            ranges.push_back ({ i, 0, paragraphs[i].size() });
    }

    const auto maxLines = (size_t) std::max (1, request.maxLines);
    bool dropped = false;
    if (ranges.size() > maxLines)
    {
        // With a limit of 2, ranges 0-10, 11-20 and 21-30 of one paragraph become 0-10 and 11-30.
        ranges.resize (maxLines);
        // The last line kept carries the rest of its paragraph, to be cut with "…".
        ranges.back().end = paragraphs[ranges.back().paragraph].size();
        dropped = true;
    }

    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const auto& r = ranges[i];
        const auto& p = paragraphs[r.paragraph];
        const bool last = i + 1 == ranges.size();
        const bool tooWide = limited && p.width (r.start, r.end) > request.width;
        // After dropped lines the last one gets its ellipsis even if it would fit, since text is
        // missing after it. Without a width limit no ellipsis is added, but block.cut still
        // reports the loss.
        if (request.ellipsis && limited && (tooWide || (last && dropped)))
        {
            block.lines.push_back (cutWithEllipsis (p, r.start, r.end, request.width));
            block.cut = true;
        }
        else
        {
            // Trailing spaces are left out of the shaping so they don't shift a right-aligned or
            // centred line, while end still covers them.
            block.lines.push_back (p.shape (r.start, p.trimmedEnd (r.start, r.end)));
            block.lines.back().end = r.end;
        }
    }
    block.cut = block.cut || dropped;
    return block;
}

juce::GlyphArrangement toGlyphs (const TextBlock& block, float width, juce::Justification justification,
                                 float horizontalScale)
{
    juce::GlyphArrangement glyphs;
    if (block.faces == nullptr)
        return glyphs;

    // One font per style and face.
    std::vector<std::vector<juce::Font>> fonts;
    // Indexed as fonts[style][face], so an entry is needed for each style and face, in the block's
    // order.
    for (const auto& styled : block.styles)
    {
        auto& list = fonts.emplace_back();
        for (size_t f = 0; f < styled.faces->faces.size(); ++f)
            list.push_back (juce::Font (juce::Typeface::Ptr (styled.faces->faces[f].get()))
                                .withHeight (styled.faces->heightOf (f, styled.style.height))
                                .withHorizontalScale (horizontalScale));
    }

    float baseline = block.ascent;
    for (const auto& line : block.lines)
    {
        const float lineWidth = line.width * horizontalScale;
        float left = 0.0f;
        if (justification.testFlags (juce::Justification::right))
            left = width - lineWidth;
        else if (justification.testFlags (juce::Justification::horizontallyCentred))
            left = (width - lineWidth) * 0.5f;

        for (const auto& g : line.glyphs)
            glyphs.addGlyph (
                juce::PositionedGlyph (fonts[(size_t) g.style][(size_t) g.face], (juce::juce_wchar) 0,
                                       (int) g.glyph, left + g.x * horizontalScale, baseline + g.y,
                                       g.advance * horizontalScale, g.whitespace || g.glyph == 0xffffffffu));
        baseline += block.lineHeight;
    }
    return glyphs;
}
} // namespace mv::text
