/*
 * Turns one paragraph's characters into measurements for choosing lines, then into placed glyphs
 * for the lines chosen. The constructors run the analysis at once: directions come first, then
 * scripts and faces, which with the styles cut the text into runs, and shaping those runs gives
 * the advances summed in `prefixWidth`. Widths and permitted breaks can then be asked for without
 * shaping anything; only making a line shapes again. Ranges are character indices into the whole
 * paragraph, with the end index left out.
 */
#include "ShapedParagraph.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

namespace mv::text
{
namespace
{
// Kana and Hangul syllables count too, so `canBreakBefore` can allow a break between two
// characters of Japanese or Korean text with no space there. The gap from 0x3000 to 0x303F keeps
// CJK punctuation out; its marks are handled by the two lists below.
bool isIdeographic (char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x9FFF)
           || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF66 && c <= 0xFF9F)
           || (c >= 0x20000 && c <= 0x3FFFF);
}

// Closing marks and small kana never begin a line; opening marks never end one.
bool mayNotBeginLine (char32_t c)
{
    static const std::u32string closing =
        U"、。，．：；！？）」』】〕〉》ー・ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
        U",.!?:;)]}%\u2026\uFF09\uFF3D\uFF5D";
    return closing.find (c) != std::u32string::npos;
}

bool mayNotEndLine (char32_t c)
{
    static const std::u32string opening = U"「『（【〔〈《([{\uFF08\uFF3B\uFF5B";
    return opening.find (c) != std::u32string::npos;
}

// True for characters that belong to the one before them, such as a combining accent or a
// zero-width joiner. They keep its face even when that face lacks them: another face would start a
// new run, and the pair could no longer be shaped as one cluster.
bool staysWithPreviousFace (hb_unicode_funcs_t* unicode, char32_t c)
{
    switch (hb_unicode_general_category (unicode, c))
    {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
            return true;
        default:
            return (c >= 0xFE00 && c <= 0xFE0F);
    }
}

// One buffer per thread, emptied at each call and destroyed when the thread ends. The pointer, and
// any glyph arrays read from it, hold good only until the next call on the same thread, so results
// must be copied out first.
hb_buffer_t* reusableBuffer()
{
    struct Holder
    {
        hb_buffer_t* buffer = hb_buffer_create();
        ~Holder() { hb_buffer_destroy (buffer); }
    };
    thread_local Holder holder;
    hb_buffer_clear_contents (holder.buffer);
    return holder.buffer;
}
} // namespace

// The no-break space is not in this set: no line breaks after it, and `trimmedEnd` keeps it as
// part of the text.
bool isLineSpace (char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

ShapedParagraph::ShapedParagraph (std::u32string text, const TextStyle& s,
                                  std::shared_ptr<const FaceList> list)
    : ShapedParagraph (std::move (text), { StyledFaces{ s, std::move (list) } }, {})
{
}

ShapedParagraph::ShapedParagraph (std::u32string text, std::vector<StyledFaces> styleList,
                                  std::vector<unsigned char> styleIndices)
    : chars (std::move (text))
    , styles (std::move (styleList))
    , styleOf (std::move (styleIndices))
{
    jassert (!styles.empty());
    // From here on there is exactly one valid style index per character: a short list is filled
    // with 0, a long one is cut, and an index past the last style becomes 0. The one-style
    // constructor relies on this by passing an empty list.
    styleOf.resize (chars.size(), 0);
    for (auto& index : styleOf)
        if (index >= styles.size())
            index = 0;
    analyse();
}

ShapedParagraph ShapedParagraph::withEllipsis (int a, int b) const
{
    // The ellipsis copies the style of character b - 1. For an empty range it takes that of
    // character a, or style 0 when a is already the end of the text. The result is a new paragraph
    // with its own analysis, so the ellipsis is counted in its widths.
    const int last = b > a ? b - 1 : a;
    const auto ellipsisStyle = last < size() ? styleOf[(size_t) last] : (unsigned char) 0;
    std::vector<unsigned char> sliced (styleOf.begin() + a, styleOf.begin() + b);
    sliced.push_back (ellipsisStyle);
    return ShapedParagraph (chars.substr ((size_t) a, (size_t) (b - a)) + U"\u2026", styles,
                            std::move (sliced));
}

void ShapedParagraph::analyse()
{
    const auto n = chars.size();
    const auto& style = styles.front().style;
    rightToLeft = style.rightToLeft;
    // These defaults must be set before the early returns. With a face list missing or empty,
    // every width is then 0, `runs` stays empty and `shape` returns a line without glyphs.
    levels.assign (n, style.rightToLeft ? 1 : 0);
    prefixWidth.assign (n + 1, 0.0f);
    clusterStart.assign (n, false);
    for (const auto& s : styles)
        if (s.faces == nullptr || s.faces->faces.empty())
            return;
    if (n == 0)
        return;

    // Levels.
    {
        std::vector<FriBidiCharType> types (n);
        std::vector<FriBidiBracketType> brackets (n);
        std::vector<FriBidiLevel> resolved (n);
        const auto* str = reinterpret_cast<const FriBidiChar*> (chars.data());
        fribidi_get_bidi_types (str, (FriBidiStrIndex) n, types.data());
        fribidi_get_bracket_types (str, (FriBidiStrIndex) n, types.data(), brackets.data());
        bool paragraphRightToLeft = style.rightToLeft;
        if (style.directionFromText)
        {
            // The language's direction while the text holds a letter written that way (a
            // sentence mixing Arabic and a Latin name stays Arabic), else the other one.
            const bool anyRightToLeft = std::any_of (
                types.begin(), types.end(),
                [] (FriBidiCharType t) { return t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL; });
            const bool anyLeftToRight = std::any_of (
                types.begin(), types.end(), [] (FriBidiCharType t) { return t == FRIBIDI_TYPE_LTR; });
            // For a right-to-left language, "Bach" has only left-to-right letters and turns the
            // paragraph round, while "(12)" has no letters at all and keeps the language's
            // direction. For a left-to-right language, only a text with right-to-left letters and
            // no left-to-right ones is turned.
            paragraphRightToLeft =
                style.rightToLeft ? (anyRightToLeft || !anyLeftToRight) : (!anyLeftToRight && anyRightToLeft);
        }
        FriBidiParType direction = paragraphRightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
        // A result of 0 means FriBidi failed; the levels and direction set at the start then
        // stand.
        if (fribidi_get_par_embedding_levels_ex (types.data(), brackets.data(), (FriBidiStrIndex) n,
                                                 &direction, resolved.data())
            != 0)
        {
            for (size_t i = 0; i < n; ++i)
                levels[i] = (unsigned char) resolved[i];
            rightToLeft = direction == FRIBIDI_PAR_RTL;
        }
        keepLeftToRightGroups (types);
    }

    // Scripts: common and inherited characters join the script around them.
    auto* unicode = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> rawScripts (n), scripts (n);
    for (size_t i = 0; i < n; ++i)
        rawScripts[i] = hb_unicode_script (unicode, chars[i]);
    auto isReal = [] (hb_script_t s)
    { return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN; };
    hb_script_t current = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < n; ++i)
    {
        if (isReal (rawScripts[i]))
            current = rawScripts[i];
        scripts[i] = current;
    }
    // After the forward pass only characters ahead of the first real script are still unset, such
    // as an opening quote before a Cyrillic word. Going backwards gives them the script that
    // follows; a text with no real script at all, such as "123", becomes Latin.
    hb_script_t next = HB_SCRIPT_LATIN;
    for (size_t i = n; i-- > 0;)
    {
        if (scripts[i] == HB_SCRIPT_INVALID)
            scripts[i] = next;
        else
            next = scripts[i];
    }

    // Faces: the first that has the character; marks and neutral characters stay with the
    // face before them when it can draw them.
    std::vector<int> faceOf (n, 0);
    for (size_t i = 0; i < n; ++i)
    {
        const auto& list = styles[styleOf[i]].faces->faces;
        const auto c = (juce::juce_wchar) chars[i];
        const bool neutral = !isReal (rawScripts[i]);
        // Face indices count within one style's own list, so the previous index means nothing once
        // the style changes. Keeping neutral characters in the face before them also avoids
        // needless runs: a space between two words need not split them.
        if (i > 0 && styleOf[i] == styleOf[i - 1]
            && (staysWithPreviousFace (unicode, c)
                || (neutral && list[(size_t) faceOf[i - 1]]->hasCharacter (c))))
        {
            faceOf[i] = faceOf[i - 1];
            continue;
        }
        // If no face has the character, the index stays 0 and the style's first face shapes it.
        for (size_t f = 0; f < list.size(); ++f)
            if (list[f]->hasCharacter (c))
            {
                faceOf[i] = (int) f;
                break;
            }
    }

    for (size_t i = 0; i < n; ++i)
    {
        if (runs.empty() || runs.back().level != levels[i] || runs.back().script != (unsigned int) scripts[i]
            || runs.back().face != faceOf[i] || runs.back().style != styleOf[i])
            runs.push_back (
                { (int) i, (int) i, levels[i], (unsigned int) scripts[i], faceOf[i], styleOf[i] });
        runs.back().end = (int) i + 1;
    }

    // Advances and clusters, from shaping each whole run once.
    std::vector<float> advance (n, 0.0f);
    ShapedLine scratch;
    for (const auto& run : runs)
    {
        float x = 0.0f;
        scratch.glyphs.clear();
        shapeRun (run, run.start, run.end, scratch, x);
        // A cluster's whole advance goes to its first character. If "fi" becomes one glyph 9 wide,
        // "f" gets 9, "i" gets 0 and is not marked as a cluster start, so no line can begin
        // between them.
        for (const auto& g : scratch.glyphs)
        {
            advance[(size_t) g.cluster] += g.advance;
            clusterStart[(size_t) g.cluster] = true;
        }
    }
    // Advances of 9, 0 and 5 give sums of 0, 9, 9 and 14; the width of any range is then one
    // subtraction.
    for (size_t i = 0; i < n; ++i)
        prefixWidth[i + 1] = prefixWidth[i] + advance[i];
}

void ShapedParagraph::keepLeftToRightGroups (const std::vector<unsigned int>& types)
{
    // In right-to-left text a parenthesised Latin or number group, such as a licence's short
    // name, reads as one item: broken inside, its halves change places across the lines.
    unbroken.clear();
    if (!rightToLeft)
        return;
    constexpr size_t longestGroup = 40;
    const auto n = chars.size();
    for (size_t open = 0; open < n; ++open)
    {
        const auto c = chars[open];
        const char32_t closing = c == U'(' ? U')' : c == U'[' ? U']' : c == U'{' ? U'}' : 0;
        if (closing == 0)
            continue;
        // No right-to-left letter inside, and some Latin letter or digit.
        size_t close = open + 1;
        bool rightToLeftLetter = false, leftToRight = false;
        // The scan allows up to 40 characters between the brackets and stops at the first matching
        // closing one. A group that fails is not skipped, so a bracket inside it still gets its
        // own try.
        for (; close < n && close - open <= longestGroup && chars[close] != closing; ++close)
        {
            const auto type = (FriBidiCharType) types[close];
            rightToLeftLetter = rightToLeftLetter || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
            leftToRight = leftToRight || type == FRIBIDI_TYPE_LTR || type == FRIBIDI_TYPE_EN;
        }
        if (close >= n || chars[close] != closing || rightToLeftLetter || !leftToRight)
            continue;
        unbroken.resize (n + 1, false);
        // The opening bracket is not marked, so the group can still move to a new line as a whole.
        // With "(CC BY)" at characters 5 to 11, 6 to 11 are marked, which rules out the break
        // after the inner space.
        for (size_t i = open + 1; i <= close; ++i)
            unbroken[i] = true;
        open = close;
    }
}

int ShapedParagraph::trimmedEnd (int a, int b) const
{
    while (b > a && isLineSpace (chars[(size_t) b - 1]))
        --b;
    return b;
}

float ShapedParagraph::width (int a, int b) const
{
    return prefixWidth[(size_t) trimmedEnd (a, b)] - prefixWidth[(size_t) a];
}

// The order of the tests is the rule. Cluster boundaries and unbroken groups overrule everything;
// a space then permits a break before the marks are looked at, and only text without a space
// reaches the hyphen and ideograph tests.
bool ShapedParagraph::canBreakBefore (int i) const
{
    if (i <= 0 || i >= size() || !isClusterStart (i))
        return false;
    const auto previous = chars[(size_t) i - 1];
    const auto c = chars[(size_t) i];
    if (isLineSpace (c) || (!unbroken.empty() && unbroken[(size_t) i]))
        return false;
    if (isLineSpace (previous))
        return true;
    if (mayNotBeginLine (c) || mayNotEndLine (previous))
        return false;
    // "well-known" may break after its hyphen, but a hyphen at the start of the text or after a
    // space, as in "-5", stays with what follows. In a right-to-left paragraph, even levels on
    // both sides mean a left-to-right run, which is kept whole.
    if (previous == U'-' && i >= 2 && !isLineSpace (chars[(size_t) i - 2]))
        return !(rightToLeft && (levels[(size_t) i - 1] & 1) == 0 && (levels[(size_t) i] & 1) == 0);
    return isIdeographic (c) || isIdeographic (previous);
}

void ShapedParagraph::shapeRun (const Run& run, int from, int to, ShapedLine& into, float& x) const
{
    const auto& styled = styles[(size_t) run.style];
    const auto& style = styled.style;
    const auto& face = *styled.faces->faces[(size_t) run.face];
    auto* buffer = reusableBuffer();
    // HarfBuzz is given the whole paragraph and told which part to shape. It can thus see the
    // neighbouring letters, which Arabic joining needs at a cut, and its cluster values are
    // indices into `chars` rather than into the run.
    hb_buffer_add_utf32 (buffer, reinterpret_cast<const uint32_t*> (chars.data()), (int) chars.size(),
                         (unsigned int) from, to - from);
    hb_buffer_set_direction (buffer, (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script (buffer, (hb_script_t) run.script);
    hb_buffer_set_language (buffer, hb_language_from_string (style.language.toRawUTF8(), -1));
    hb_shape (face.shapingFont(), buffer, nullptr, 0);

    unsigned int count = 0;
    const auto* infos = hb_buffer_get_glyph_infos (buffer, &count);
    const auto* positions = hb_buffer_get_glyph_positions (buffer, &count);
    const float scale = face.pixelsPerUnit (styled.faces->heightOf ((size_t) run.face, style.height));
    for (unsigned int i = 0; i < count; ++i)
    {
        ShapedGlyph g;
        g.face = run.face;
        g.glyph = infos[i].codepoint;
        g.cluster = (int) infos[i].cluster;
        // Offsets shift only the drawn glyph, while the pen moves by the advance alone. HarfBuzz
        // measures y upwards, hence the sign change.
        g.x = x + (float) positions[i].x_offset * scale;
        g.y = -(float) positions[i].y_offset * scale;
        g.advance = (float) positions[i].x_advance * scale;
        g.whitespace = isLineSpace (chars[(size_t) g.cluster]);
        g.rightToLeft = (run.level & 1) != 0;
        g.style = run.style;
        x += g.advance;
        into.glyphs.push_back (g);
    }
}

ShapedLine ShapedParagraph::shape (int a, int b) const
{
    ShapedLine line;
    line.start = a;
    line.end = b;
    if (runs.empty())
        return line;

    std::vector<Run> pieces;
    for (const auto& run : runs)
        if (run.end > a && run.start < b)
        {
            auto piece = run;
            piece.start = std::max (run.start, a);
            piece.end = std::min (run.end, b);
            pieces.push_back (piece);
        }

    // Visual order: from the highest level down to the lowest odd one, reverse every stretch of
    // runs at that level or above.
    if (!pieces.empty())
    {
        int highest = 0, lowestOdd = 255;
        for (const auto& p : pieces)
        {
            highest = std::max (highest, p.level);
            if ((p.level & 1) != 0)
                lowestOdd = std::min (lowestOdd, p.level);
        }
        // Runs at levels 1, 2, 1 in the order A, B, C: level 2 reverses B alone, then level 1
        // reverses all three into C, B, A. Without an odd level `lowestOdd` stays 255 and nothing
        // moves. Glyphs inside a run need no reversal, since HarfBuzz returns right-to-left runs
        // already in visual order.
        for (int level = highest; level >= lowestOdd; --level)
            for (size_t i = 0; i < pieces.size();)
            {
                if (pieces[i].level < level)
                {
                    ++i;
                    continue;
                }
                auto j = i;
                while (j < pieces.size() && pieces[j].level >= level)
                    ++j;
                std::reverse (pieces.begin() + (std::ptrdiff_t) i, pieces.begin() + (std::ptrdiff_t) j);
                i = j;
            }
    }

    float x = 0.0f;
    for (const auto& piece : pieces)
        shapeRun (piece, piece.start, piece.end, line, x);
    line.width = x;
    return line;
}
} // namespace mv::text
