/*
 * Stands in for the renderer a component paints into: painting calls are handed to an inner
 * software renderer, so the image comes out as usual, while glyphs are checked in passing. The
 * path that matters runs from drawGlyph through check, which reads the font from the inner
 * renderer, sorts the glyph by typeface and sends what is wrong to report. The caller paints
 * first, then reads the fault lines together with the two counters, which tell how much text was
 * examined.
 */
#pragma once

// A graphics context that paints like JUCE's software renderer and checks every glyph on its
// way: a glyph shaped by the text layer (its typeface is a GlyphFace) must not be ".notdef"
// (glyph 0, the empty box); a glyph JUCE draws itself numbers its character, which must be one
// JUCE draws right: held by the face JUCE took, and from a script that needs no shaping (not
// Arabic, Hebrew, Thai or ideographs).

#include "text/GlyphFace.h"
#include "text/UiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace apptest
{
class GlyphRecorder : public juce::LowLevelGraphicsContext
{
public:
    // A juce::Image shares its pixels between copies, so what the inner renderer paints shows in
    // the caller's image.
    explicit GlyphRecorder (const juce::Image& image)
        : inner (image)
    {
    }

    juce::StringArray faults; // one line per wrong glyph, at most a few per face and character
    // An empty fault list proves something only when these counts are above zero. They go on
    // rising after the list of faults is full.
    int shapedGlyphs = 0;
    int frameworkGlyphs = 0;

    // Answered here rather than forwarded: the output is pixels.
    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> p) override { inner.setOrigin (p); }
    void addTransform (const juce::AffineTransform& t) override { inner.addTransform (t); }
    float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override
    {
        return inner.clipToRectangleList (r);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        inner.clipToPath (p, t);
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        inner.clipToImageAlpha (i, t);
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override
    {
        return inner.clipRegionIntersects (r);
    }
    juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
    bool isClipEmpty() const override { return inner.isClipEmpty(); }
    // The font is part of the saved state. The recorder keeps no copy of it, so after restoreState
    // the check reads the restored font without further work.
    void saveState() override { inner.saveState(); }
    void restoreState() override { inner.restoreState(); }
    void beginTransparencyLayer (float opacity) override { inner.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { inner.endTransparencyLayer(); }
    void setFill (const juce::FillType& f) override { inner.setFill (f); }
    void setOpacity (float o) override { inner.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        inner.setInterpolationQuality (q);
    }
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { inner.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { inner.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { inner.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { inner.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { inner.drawLine (l); }
    void setFont (const juce::Font& f) override { inner.setFont (f); }
    const juce::Font& getFont() override { return inner.getFont(); }

    // The one entry where glyphs are examined. Text that arrives as an outline or a picture passes
    // through fillPath or drawImage and is neither counted nor checked.
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        // Checked before painting, with the font the inner renderer is about to use; a faulty
        // glyph is still painted.
        check (glyph);
        inner.drawGlyph (glyph, t);
    }

private:
    // Works by code point ranges alone, both ends included: U+00E9 (é) is false, U+05D0 (Hebrew
    // alef) and U+4E00 (an ideograph) are true. The ranges are broad and also take in symbols and
    // private use characters from U+2E80 to U+FFEF.
    static bool needsShaping (juce::juce_wchar c)
    {
        return (c >= 0x0590 && c <= 0x1FFF) || (c >= 0xFB1D && c <= 0xFEFF) || (c >= 0x2E80 && c <= 0xFFEF)
               || (c >= 0x20000 && c <= 0x3FFFF);
    }

    /** The font file of a face JUCE draws by name. */
    mv::text::GlyphFace* frameworkFace (const juce::Typeface& typeface)
    {
        // Name and style together, such as "DejaVu Sans/Bold", since each weight has its own file
        // and may hold other characters.
        const auto key = typeface.getName() + "/" + typeface.getStyle();
        if (auto found = frameworkFaces.find (key); found != frameworkFaces.end())
            return found->second.get();
        // Only the weight chooses the file: "Bold Oblique" in DejaVu Sans gives
        // DejaVuSans-Bold.ttf.
        const bool bold = typeface.getStyle().containsIgnoreCase ("bold");
        juce::String file;
        if (typeface.getName() == "DejaVu Sans")
            file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
        else if (typeface.getName() == "FreeSerif")
            file = bold ? "FreeSerifBold.ttf" : "FreeSerif.ttf";
        else if (typeface.getName() == "FreeSans")
            file = bold ? "FreeSansBold.ttf" : "FreeSans.ttf";
        // A family not listed above leaves the name empty and gives a null face. Null is stored
        // like a loaded face, so the next glyph finds the entry and no second load is tried. The
        // map owns the face; callers borrow the pointer.
        auto face = file.isEmpty() ? nullptr : mv::text::GlyphFace::load (mv::text::findFontFile (file));
        return (frameworkFaces[key] = face).get();
    }

    void check (int glyph)
    {
        const auto& font = inner.getFont();
        auto typeface = font.getTypefacePtr();
        // Without a typeface there is nothing to judge, and neither counter moves.
        if (typeface == nullptr)
            return;
        // The type of the typeface decides what the number means: for a GlyphFace it is an index
        // into the font, otherwise a character code. The branch must return, or an index would be
        // read as a character below.
        if (auto* shaped = dynamic_cast<mv::text::GlyphFace*> (typeface.get()))
        {
            ++shapedGlyphs;
            if (glyph == 0)
                report (shaped->fileName() + ": .notdef");
            return;
        }
        ++frameworkGlyphs;
        const auto c = (juce::juce_wchar) glyph;
        auto* face = frameworkFace (*typeface);
        // The tests run from the least known to the most specific, so a glyph yields one line at
        // most: without a face its characters cannot be looked up, and shaping matters only for a
        // character the face holds.
        if (face == nullptr)
            report ("drawn by JUCE in " + typeface->getName() + ": U+" + juce::String::toHexString ((int) c));
        else if (!face->hasCharacter (c))
            report ("drawn by JUCE as a box, missing from " + face->fileName() + ": U+"
                    + juce::String::toHexString ((int) c));
        else if (needsShaping (c))
            report ("drawn by JUCE unshaped: " + juce::String::charToString (c) + " (U+"
                    + juce::String::toHexString ((int) c) + ")");
    }

    void report (const juce::String& line)
    {
        // A repeated line is dropped, so a wrong character drawn a hundred times takes one place.
        // The list stops at 40 different lines.
        if (faults.size() < 40)
            faults.addIfNotAlreadyThere (line);
    }

    juce::LowLevelGraphicsSoftwareRenderer inner;
    std::map<juce::String, mv::text::GlyphFace::Ptr> frameworkFaces;
};
} // namespace apptest
