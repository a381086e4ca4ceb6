/*
 * Lays out spans of differing font and colour as one text, then draws it without shaping again.
 * The constructor does all the work: it turns each span into a style, has the lines made, and
 * sorts the placed glyphs by style. Drawing is then one pass per span in that span's colour.
 */
#include "StyledText.h"

#include "i18n/Translation.h"
#include "text/TextBlockLayout.h"

#include <cmath>

namespace mv::text
{
struct StyledText::Laid
{
    TextBlock block;
    std::vector<juce::Colour> colours;         // per style
    std::vector<juce::GlyphArrangement> inked; // the glyphs of each style, placed
};

StyledText::StyledText (const std::vector<Span>& spans, float layoutWidth, juce::Justification justification,
                        bool directionFromText)
    : width (std::max (layoutWidth, 0.0f))
{
    // The state is fetched once, so all spans share one language and direction.
    const auto state = i18n::currentState();
    std::vector<TextSpan> styled;
    auto made = std::make_shared<Laid>();
    for (const auto& span : spans)
    {
        TextStyle style;
        style.height = span.font.getHeight();
        style.bold = span.font.isBold();
        style.language = state->language->code;
        style.rightToLeft = state->language->rightToLeft;
        style.directionFromText = directionFromText;
        styled.push_back ({ span.text, style });
        made->colours.push_back (span.colour);
    }

    LayoutRequest request;
    request.width = width;
    request.maxLines = std::numeric_limits<int>::max();
    // A width of 0 means no wrapping, and with no line limit or ellipsis no text is cut.
    request.wrap = width > 0.0f;
    request.ellipsis = false;
    made->block = layoutSpans (styled, request);

    // Glyphs come out line by line in the order of each line's glyphs: sort them by style.
    auto all = toGlyphs (made->block, width, justification);
    made->inked.resize (made->colours.size());
    int k = 0;
    for (const auto& line : made->block.lines)
        for (const auto& glyph : line.glyphs)
        {
            if (k < all.getNumGlyphs() && (size_t) glyph.style < made->inked.size())
                made->inked[(size_t) glyph.style].addGlyph (all.getGlyph (k));
            ++k;
        }
    laid = std::move (made);
}

float StyledText::getHeight() const { return laid == nullptr ? 0.0f : laid->block.height(); }

int StyledText::getNumLines() const { return laid == nullptr ? 0 : (int) laid->block.lines.size(); }

void StyledText::draw (juce::Graphics& g, juce::Point<float> topLeft) const
{
    if (laid == nullptr)
        return;
    const auto where = juce::AffineTransform::translation (topLeft);
    for (size_t s = 0; s < laid->inked.size(); ++s)
    {
        g.setColour (laid->colours[s]);
        laid->inked[s].draw (g, where);
    }
}
} // namespace mv::text
