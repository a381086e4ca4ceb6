#include "ScriptText.h"
#include "PlacedText.h"

#include "i18n/Translation.h"
#include "text/FrameworkTextCache.h"
#include "text/ShapedTextCache.h"

#include <array>
#include <cmath>

namespace mv::text
{
namespace
{
struct UiLanguage
{
    juce::String code;
    bool rightToLeft = false;
};

UiLanguage uiLanguage()
{
    const auto state = i18n::currentState();
    return { state->language->code, state->language->rightToLeft };
}

// Characters JUCE draws as shaping would: Latin, Greek and Cyrillic letters without
// combining marks, and the punctuation, currency signs and arrows used beside them. No
// joining, no reordering, no marks to place.
bool needsNoShaping (juce::juce_wchar c)
{
    if (c < 0x0590)
        return !(c >= 0x0300 && c <= 0x036F) && !(c >= 0x0483 && c <= 0x0489);
    return (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20BF)
           || (c >= 0x2190 && c <= 0x21FF) || c == 0x2122;
}

bool plainInFrameworkFace (const juce::String& text, const FaceList& faces)
{
    if (!faces.startsWithFrameworkFace)
        return false;
    const auto& first = *faces.faces.front();
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (!needsNoShaping (c) || (c >= 0x20 && !first.hasCharacter (c)))
            return false;
    }
    return true;
}

std::shared_ptr<const FaceList> facesFor (const UiLanguage& language, bool bold)
{
    // Looked up on every draw: remember the last answers of this thread, regular and bold (a
    // paint goes from one to the other and back), instead of asking the registry each time.
    struct Last
    {
        juce::String code;
        std::shared_ptr<const FaceList> faces;
    };
    thread_local std::array<Last, 2> last;
    auto& kept = last[bold ? 1 : 0];
    if (kept.faces == nullptr || kept.code != language.code)
        kept = { language.code, uiFaces (language.code, bold) };
    return kept.faces;
}

std::shared_ptr<const LaidOutText> laidOut (const juce::String& text, const juce::Font& font,
                                            const UiLanguage& language, const LayoutRequest& request,
                                            juce::Justification justification, float horizontalScale)
{
    LayoutKey key;
    key.text = text;
    key.style.height = font.getHeight();
    key.style.bold = font.isBold();
    key.style.language = language.code;
    key.style.rightToLeft = language.rightToLeft;
    key.request = request;
    key.horizontalFlags = justification.getOnlyHorizontalFlags();
    key.horizontalScale = horizontalScale * font.getHorizontalScale();
    // One pointer captured: the function object then holds it without allocating, which
    // matters since it is made for every text drawn, found in the cache or not.
    const struct
    {
        const LayoutKey& key;
        juce::Justification justification;
    } inputs{ key, justification };
    return ShapedTextCache::shared().find (
        key,
        [in = &inputs]
        {
            LaidOutText made;
            made.block = layoutText (in->key.text, in->key.style, in->key.request);
            made.glyphs =
                toGlyphs (made.block, in->key.request.width, in->justification, in->key.horizontalScale);
            return made;
        });
}

/** Where a laid-out block goes in the area. */
juce::AffineTransform blockMove (const LaidOutText& text, juce::Rectangle<float> area,
                                 juce::Justification justification)
{
    float top = area.getY();
    const float height = text.block.height();
    if (justification.testFlags (juce::Justification::bottom))
        top = area.getBottom() - height;
    else if (justification.testFlags (juce::Justification::verticallyCentred))
        top = area.getY() + (area.getHeight() - height) * 0.5f;
    return juce::AffineTransform::translation (area.getX(), top);
}

/** Draws the glyphs as GlyphArrangement::draw does, which copies the whole state of the context
    (an allocation) before it takes a glyph's font other than the context's: here each glyph
    sets its own font, as the framework's PositionedGlyph::draw does, and the context gets its
    font back after. Underlines are drawn by the arrangement only. */
void drawGlyphs (juce::Graphics& g, const juce::GlyphArrangement& glyphs, const juce::AffineTransform& move,
                 bool underlined)
{
    if (underlined)
    {
        glyphs.draw (g, move);
        return;
    }
    const auto own = g.getCurrentFont();
    g.setFont (own); // a state saved for later is copied now, before the glyphs change its font
    for (const auto& glyph : glyphs)
        glyph.draw (g, move);
    g.setFont (own);
}

void drawBlock (juce::Graphics& g, const LaidOutText& text, juce::Rectangle<float> area,
                juce::Justification justification)
{
    drawGlyphs (g, text.glyphs, blockMove (text, area, justification), false);
}

bool drawnByFramework (const juce::Font& font, const juce::String& text, const UiLanguage& language)
{
    const auto faces = facesFor (language, font.isBold());
    return faces->faces.empty() || font.isItalic() || plainInFrameworkFace (text, *faces);
}

/** What Graphics::drawText and Graphics::drawFittedText draw, from the layouts kept by the
    box's size (FrameworkTextCache.h), and the move to the box. The key comes with its font. */
PlacedText placedByFramework (FrameworkLayoutKey key, juce::Rectangle<float> area)
{
    key.width = area.getWidth();
    key.height = area.getHeight();
    auto glyphs = FrameworkTextCache::shared().find (key);
    PlacedText placed;
    placed.glyphs = glyphs.get();
    placed.kept = std::move (glyphs);
    placed.move = juce::AffineTransform::translation (area.getX(), area.getY());
    return placed;
}

void drawByFramework (juce::Graphics& g, FrameworkLayoutKey key, juce::Rectangle<float> area)
{
    auto placed = placedByFramework (std::move (key), area);
    placed.font = g.getCurrentFont();
    drawPlaced (g, placed);
}
} // namespace

void drawPlaced (juce::Graphics& g, const PlacedText& placed)
{
    if (placed.glyphs != nullptr)
        drawGlyphs (g, *placed.glyphs, placed.move, placed.font.has_value() && placed.font->isUnderlined());
}

bool drawnByFramework (const juce::Font& font, const juce::String& text)
{
    return drawnByFramework (font, text, uiLanguage());
}

PlacedText placeText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification, bool useEllipsis)
{
    if (text.isEmpty())
        return {};
    const auto font = g.getCurrentFont();
    const auto language = uiLanguage();
    if (drawnByFramework (font, text, language))
    {
        // Against the clip's bounds: the framework tests a region by copying the rectangle into
        // a list of its own (an allocation for every text). A text in the bounds but outside
        // the region is clipped away as it is drawn.
        if (!g.getClipBounds().intersects (area.getSmallestIntegerContainer()))
            return {};
        // Made with its font: a key's default font would be made (allocated) for every text.
        FrameworkLayoutKey key{ .kind = FrameworkLayoutKey::Kind::line,
                                .text = text,
                                .font = font,
                                .justification = justification.getFlags(),
                                .ellipsis = useEllipsis };
        auto placed = placedByFramework (std::move (key), area);
        placed.font = font;
        return placed;
    }
    LayoutRequest request;
    request.width = std::max (area.getWidth(), 0.0f);
    request.maxLines = 1;
    request.ellipsis = useEllipsis;
    if (request.width <= 0.0f)
        return {};
    auto laid = laidOut (text, font, language, request, justification, 1.0f);
    PlacedText placed;
    placed.glyphs = &laid->glyphs;
    placed.move = blockMove (*laid, area, justification);
    placed.kept = std::move (laid);
    return placed;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipsis)
{
    drawPlaced (g, placeText (g, text, area, justification, useEllipsis));
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, bool useEllipsis)
{
    if (text.isEmpty())
        return;
    drawText (g, text, area.toFloat(), justification, useEllipsis);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> areaInt,
                     juce::Justification justification, int maxLines, float minimumHorizontalScale)
{
    if (text.isEmpty() || areaInt.isEmpty())
        return;
    const auto font = g.getCurrentFont();
    const auto language = uiLanguage();
    if (drawnByFramework (font, text, language))
    {
        if (g.getClipBounds().intersects (areaInt)) // as placeText
        {
            FrameworkLayoutKey key{ .kind = FrameworkLayoutKey::Kind::fitted,
                                    .text = text,
                                    .font = font,
                                    .justification = justification.getFlags(),
                                    .maxLines = maxLines,
                                    .minimumHorizontalScale = minimumHorizontalScale };
            drawByFramework (g, std::move (key), areaInt.toFloat());
        }
        return;
    }

    const auto area = areaInt.toFloat();
    const float fontHeight = std::max (font.getHeight(), 1.0f);
    const int linesThatFit = std::max (1, (int) std::floor (area.getHeight() / fontHeight + 0.01f));
    LayoutRequest request;
    request.width = area.getWidth();
    request.maxLines = std::max (1, std::min (maxLines, linesThatFit));
    request.wrap = request.maxLines > 1;
    request.ellipsis = true;

    // As JUCE does: one line when it fits, squeezed down to the smallest scale allowed (0
    // asks for JUCE's default); several lines only when even the squeezed line is too wide.
    if (minimumHorizontalScale <= 0.0f)
        minimumHorizontalScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    auto whole = request;
    whole.width = 0.0f;
    whole.maxLines = 1;
    const auto oneLine = laidOut (text, font, language, whole, justification, 1.0f);
    const float naturalWidth = oneLine->block.widest();
    const bool oneParagraph = !text.containsChar ('\n');
    if (oneParagraph && naturalWidth <= area.getWidth())
    {
        request.maxLines = 1;
        request.wrap = false;
        drawBlock (g, *laidOut (text, font, language, request, justification, 1.0f), area, justification);
        return;
    }
    if (request.maxLines > 1 && (!oneParagraph || naturalWidth * minimumHorizontalScale >= area.getWidth()))
    {
        drawBlock (g, *laidOut (text, font, language, request, justification, 1.0f), area, justification);
        return;
    }
    request.maxLines = 1;
    request.wrap = false;

    // One line that is too wide: squeeze it as far as allowed, then cut what is still too wide.
    const float scale = minimumHorizontalScale < 1.0f
                            ? std::max (minimumHorizontalScale, area.getWidth() / naturalWidth)
                            : 1.0f;
    // Where the squeezed line fits, it is laid out whole: its width divided back by the scale
    // can come out a hair under the text's own, which would cut its last letters.
    const bool squeezedFits = naturalWidth * scale <= area.getWidth() + 0.01f;
    request.width = squeezedFits ? naturalWidth + 1.0f : area.getWidth() / scale;
    // Laid out from the left, then placed: the squeezed line is narrower than the width it
    // was cut to.
    const auto leftJustified = laidOut (
        text, font, language, request,
        juce::Justification (juce::Justification::left | justification.getOnlyVerticalFlags()), scale);
    const float drawnWidth = leftJustified->block.widest() * scale;
    float left = area.getX();
    if (justification.testFlags (juce::Justification::right))
        left = area.getRight() - drawnWidth;
    else if (justification.testFlags (juce::Justification::horizontallyCentred))
        left = area.getX() + (area.getWidth() - drawnWidth) * 0.5f;
    drawBlock (g, *leftJustified, area.withX (left), justification);
}

bool fitsUncut (const juce::Font& font, const juce::String& text, juce::Rectangle<int> areaInt, int maxLines,
                float minimumHorizontalScale)
{
    if (text.isEmpty())
        return true;
    if (areaInt.isEmpty())
        return false;
    // The choices of drawFittedText, in the same order, on the layer's measure of the text.
    const auto area = areaInt.toFloat();
    const auto language = uiLanguage();
    const float fontHeight = std::max (font.getHeight(), 1.0f);
    const int linesThatFit = std::max (1, (int) std::floor (area.getHeight() / fontHeight + 0.01f));
    const int lines = std::max (1, std::min (maxLines, linesThatFit));
    if (minimumHorizontalScale <= 0.0f)
        minimumHorizontalScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const bool oneParagraph = !text.containsChar ('\n');
    const float naturalWidth = lineWidth (font, text);
    if (oneParagraph && naturalWidth * std::min (minimumHorizontalScale, 1.0f) <= area.getWidth() + 0.01f)
        return true;
    if (lines <= 1)
        return false;
    LayoutRequest request;
    request.width = area.getWidth();
    request.maxLines = lines;
    request.wrap = true;
    request.ellipsis = true;
    return !laidOut (text, font, language, request, juce::Justification::left, 1.0f)->block.cut;
}

float lineWidth (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;
    const auto language = uiLanguage();
    if (drawnByFramework (font, text, language))
        return font.getStringWidthFloat (text);
    LayoutRequest request;
    request.width = 0.0f;
    return laidOut (text, font, language, request, juce::Justification::left, 1.0f)->block.widest();
}
} // namespace mv::text
