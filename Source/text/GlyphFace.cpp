/*
 * Opens a font file through HarfBuzz and answers JUCE's typeface calls from it. load creates the
 * blob, face and font and hands them to the object, whose destructor releases them. HarfBuzz
 * reports font units, and dividing by unitsPerHeight turns them into the fractions of a font
 * height that JUCE expects. Each outline is built on first request and then kept.
 */
#include "GlyphFace.h"

#include <hb-ot.h>
#include <hb.h>

namespace mv::text
{
namespace
{
// HarfBuzz draws in font units with y up; JUCE's glyphs are in font heights with y down and
// the baseline at 0.
struct OutlineSink
{
    juce::Path* path;
    float scale;
    float x (float v) const { return v * scale; }
    // With 2000 units to the height, scale is 0.0005 and a point 1500 units above the baseline
    // lands at -0.75.
    float y (float v) const { return -v * scale; }
};

hb_draw_funcs_t* outlineFunctions()
{
    // Built once, on first use, and shared by all faces. The callbacks hold no state: each call
    // gets its sink through the data pointer.
    static hb_draw_funcs_t* funcs = []
    {
        auto* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func (
            f,
            [] (hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
            {
                auto& s = *static_cast<OutlineSink*> (data);
                s.path->startNewSubPath (s.x (x), s.y (y));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func (
            f,
            [] (hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
            {
                auto& s = *static_cast<OutlineSink*> (data);
                s.path->lineTo (s.x (x), s.y (y));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func (
            f,
            [] (hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
            {
                auto& s = *static_cast<OutlineSink*> (data);
                s.path->quadraticTo (s.x (cx), s.y (cy), s.x (x), s.y (y));
            },
            nullptr, nullptr);
        // TrueType outlines come as quadratic curves and CFF ones as cubic, so both callbacks are
        // needed.
        hb_draw_funcs_set_cubic_to_func (
            f,
            [] (hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
                float x, float y, void*)
            {
                auto& s = *static_cast<OutlineSink*> (data);
                s.path->cubicTo (s.x (c1x), s.y (c1y), s.x (c2x), s.y (c2y), s.x (x), s.y (y));
            },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func (
            f,
            [] (hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*)
            { static_cast<OutlineSink*> (data)->path->closeSubPath(); },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable (f);
        return f;
    }();
    return funcs;
}
} // namespace

GlyphFace::Ptr GlyphFace::load (const juce::File& fontFile)
{
    auto* blob = hb_blob_create_from_file_or_fail (fontFile.getFullPathName().toRawUTF8());
    if (blob == nullptr)
        return nullptr;
    auto* face = hb_face_create (blob, 0);
    // HarfBuzz returns a face object even for data that is no font, so the glyph count is the
    // test, not a null pointer.
    if (hb_face_get_glyph_count (face) == 0)
    {
        hb_face_destroy (face);
        hb_blob_destroy (blob);
        return nullptr;
    }
    auto* font = hb_font_create (face);
    const auto upem = (int) hb_face_get_upem (face);
    // With the scale equal to the em, one HarfBuzz unit is one font unit, which the later
    // divisions by unitsPerHeight rely on.
    hb_font_set_scale (font, upem, upem);

    hb_font_extents_t extents{};
    hb_font_get_h_extents (font, &extents);
    const float ascender = (float) extents.ascender;
    const float descender = (float) extents.descender; // negative below the baseline
    // The descender is negative, so subtracting adds it: 1900 and -500 give 2400, and an ascent of
    // about 0.79. A font without usable extents falls back to its em size, which also keeps the
    // divisor from being zero.
    const float unitsPerHeight = ascender - descender > 0.0f ? ascender - descender : (float) upem;
    const float ascent = ascender > 0.0f ? ascender / unitsPerHeight : 0.8f;

    return Ptr (
        new GlyphFace (fontFile.getFileName(), blob, face, font, unitsPerHeight, (float) upem, ascent));
}

GlyphFace::GlyphFace (const juce::String& fileName, hb_blob_t* b, hb_face_t* f, hb_font_t* hb, float units,
                      float em, float asc)
    : juce::Typeface ("qp-shaped " + fileName, "Regular")
    , file (fileName)
    , blob (b)
    , face (f)
    , font (hb)
    , unitsPerHeight (units)
    , unitsPerEm (em)
    , ascent (asc)
{
}

GlyphFace::~GlyphFace()
{
    // Drops the references load created. HarfBuzz counts references, so shared objects last until
    // their final holder lets go.
    hb_font_destroy (font);
    hb_face_destroy (face);
    hb_blob_destroy (blob);
}

unsigned int GlyphFace::glyphFor (juce::juce_wchar character) const
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph (font, (hb_codepoint_t) character, &glyph))
        return 0;
    return glyph;
}

float GlyphFace::getStringWidth (const juce::String& text)
{
    float width = 0.0f;
    // Plain advances without kerning; a character the file lacks counts with the width of glyph 0.
    for (auto c : text)
        width += (float) hb_font_get_glyph_h_advance (font, glyphFor (c));
    return width / unitsPerHeight;
}

void GlyphFace::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                   juce::Array<float>& xOffsets)
{
    // Character by character, unshaped: only for JUCE code that lays out text with this
    // typeface itself. Shaped text never comes through here.
    float x = 0.0f;
    for (auto c : text)
    {
        const auto glyph = glyphFor (c);
        glyphs.add ((int) glyph);
        xOffsets.add (x);
        x += (float) hb_font_get_glyph_h_advance (font, glyph) / unitsPerHeight;
    }
    // One offset more than there are glyphs, marking the end of the text: advances of 500 and 600
    // at 2000 units give 0, 0.25 and 0.55.
    xOffsets.add (x);
}

bool GlyphFace::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // Must come before the cast, which would turn a negative number into a huge glyph id.
    if (glyphNumber < 0)
        return false;
    const auto glyph = (unsigned int) glyphNumber;
    // Held until the copy below is done, since other threads may be adding to the map.
    std::lock_guard<std::mutex> lock (outlineLock);
    auto found = outlines.find (glyph);
    if (found == outlines.end())
    {
        juce::Path outline;
        OutlineSink sink{ &outline, 1.0f / unitsPerHeight };
        hb_font_get_glyph_shape (font, glyph, outlineFunctions(), &sink);
        // Empty outlines are stored as well, so a blank glyph is not drawn again at each request.
        found = outlines.emplace (glyph, std::move (outline)).first;
    }
    path = found->second;
    // False for a glyph without ink, such as a space; path has still been replaced, by an empty
    // one.
    return !path.isEmpty();
}
} // namespace mv::text
