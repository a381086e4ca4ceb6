#pragma once

/** One font file, read once, that both shapes text and draws the glyphs it shaped.

    HarfBuzz turns characters into glyph ids of this file; JUCE 7.0.5's own FreeType typeface
    numbers glyphs by character instead, so it cannot draw a shaped glyph (an Arabic medial
    form, a Thai mark moved by the font's rules) at all. This typeface fills that gap: its glyph
    numbers are the file's glyph ids and its outlines come from HarfBuzz reading the same bytes,
    so a `juce::PositionedGlyph` made with it goes through the framework's renderer and glyph
    cache like any other glyph.

    Units follow JUCE's FreeType typeface: one font height is ascender minus descender, so a
    `juce::Font` of height h built on this typeface draws at the same size as JUCE draws the
    same file by name.

    The name given to JUCE is unique to the file ("qp-shaped " + file name): the renderer's
    glyph cache tells fonts apart by name, and must never mix these glyph ids with the
    character numbers of the system font of the same family.

    Any thread: shaping uses the HarfBuzz font read-only, outlines are cached under a lock.
*/

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <unordered_map>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace mv::text
{
class GlyphFace : public juce::Typeface
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GlyphFace>;

    /** Reads a .ttf or .otf file; nullptr when it cannot be read or holds no glyphs. */
    static Ptr load (const juce::File& file);

    ~GlyphFace() override;

    /** The file name, such as "DejaVuSans.ttf": how faces are chosen and named in messages. */
    const juce::String& fileName() const noexcept { return file; }

    /** The glyph id the file maps a character to, 0 (".notdef") when it lacks the character. */
    unsigned int glyphFor (juce::juce_wchar character) const;
    bool hasCharacter (juce::juce_wchar character) const { return glyphFor (character) != 0; }

    /** The HarfBuzz font, scaled to font units. */
    hb_font_t* shapingFont() const noexcept { return font; }

    /** Pixels per font unit for a JUCE font height. */
    float pixelsPerUnit (float fontHeight) const noexcept { return fontHeight / unitsPerHeight; }

    /** Font height over em size: how tall this file's line is for its letters' size. */
    float heightPerEm() const noexcept { return unitsPerHeight / unitsPerEm; }

    // juce::Typeface
    float getAscent() const override { return ascent; }
    float getDescent() const override { return 1.0f - ascent; }
    float getHeightToPointsFactor() const override { return ascent; }
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                            juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;

private:
    GlyphFace (const juce::String& fileName, hb_blob_t*, hb_face_t*, hb_font_t*, float unitsPerHeight,
               float unitsPerEm, float ascent);

    juce::String file;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    float unitsPerHeight = 1.0f;
    float unitsPerEm = 1.0f;
    float ascent = 0.8f;

    std::mutex outlineLock;
    std::unordered_map<unsigned int, juce::Path> outlines;
};
} // namespace mv::text
