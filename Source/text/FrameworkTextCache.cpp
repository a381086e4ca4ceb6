/*
 * Finds a text's finished glyph layout by everything that shaped it, and runs JUCE's own layout
 * calls when the cache has none. The key's equality and hash decide which texts share a layout,
 * and a miss goes through make. Layouts sit at the origin, so the caller moves them to their box.
 */
#include "FrameworkTextCache.h"

namespace mv::text
{
// A field added to the key must be compared here too, or texts that differ only in it would share
// one layout.
bool FrameworkLayoutKey::operator== (const FrameworkLayoutKey& o) const
{
    return kind == o.kind && text == o.text && font == o.font && width == o.width && height == o.height
           && justification == o.justification && ellipsis == o.ellipsis && maxLines == o.maxLines
           && minimumHorizontalScale == o.minimumHorizontalScale;
}

size_t FrameworkTextCache::KeyHash::operator() (const FrameworkLayoutKey& k) const
{
    // The typeface name and the minimum scale stay out of the hash: keys differing only there
    // collide, and equality tells them apart.
    size_t h = (size_t) k.text.hash();
    auto mix = [&h] (size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix (std::hash<float>() (k.font.getHeight()));
    mix ((size_t) k.font.getStyleFlags());
    mix (std::hash<float>() (k.width));
    mix (std::hash<float>() (k.height));
    mix ((size_t) k.justification);
    // Flags sit above the line count: fitted with 3 lines gives 0x103.
    mix ((size_t) k.maxLines | (k.kind == FrameworkLayoutKey::Kind::fitted ? 0x100u : 0u)
         | (k.ellipsis ? 0x200u : 0u));
    return h;
}

juce::GlyphArrangement FrameworkTextCache::make (const FrameworkLayoutKey& key)
{
    // As Graphics::drawText and Graphics::drawFittedText lay their texts out, in a box at 0, 0.
    juce::GlyphArrangement glyphs;
    if (key.kind == FrameworkLayoutKey::Kind::line)
    {
        glyphs.addCurtailedLineOfText (key.font, key.text, 0.0f, 0.0f, key.width, key.ellipsis);
        // The line was laid out with its baseline at 0, so this moves it into the box.
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), 0.0f, 0.0f, key.width, key.height, key.justification);
    }
    else
    {
        glyphs.addFittedText (key.font, key.text, 0.0f, 0.0f, key.width, key.height, key.justification,
                              key.maxLines, key.minimumHorizontalScale);
    }
    return glyphs;
}

std::shared_ptr<const juce::GlyphArrangement> FrameworkTextCache::find (const FrameworkLayoutKey& key)
{
    return layouts.find (key, [&key] { return make (key); });
}

namespace
{
// Deleted with the framework's other shared objects at shutdown: its glyphs hold typefaces.
struct SharedCache : private juce::DeletedAtShutdown
{
    ~SharedCache() override { clearSingletonInstance(); }
    FrameworkTextCache cache;
    // With false, getInstance makes a new cache after a deletion instead of returning null, which
    // shared() would dereference.
    JUCE_DECLARE_SINGLETON (SharedCache, false)
};

JUCE_IMPLEMENT_SINGLETON (SharedCache)
} // namespace

FrameworkTextCache& FrameworkTextCache::shared() { return SharedCache::getInstance()->cache; }
} // namespace mv::text
