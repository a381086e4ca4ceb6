/*
 * Keeps finished text layouts so that equal requests share one result. A lookup hashes the key,
 * confirms it by comparison and calls the given function only on a miss. Callers get a shared
 * pointer, so a layout they hold outlives its removal from the cache.
 */
#include "ShapedTextCache.h"

namespace mv::text
{
bool LayoutKey::operator== (const LayoutKey& o) const
{
    return text == o.text && style.height == o.style.height && style.bold == o.style.bold
           && style.rightToLeft == o.style.rightToLeft && style.language == o.style.language
           && request.width == o.request.width && request.maxLines == o.request.maxLines
           && request.wrap == o.request.wrap && request.ellipsis == o.request.ellipsis
           && horizontalFlags == o.horizontalFlags && horizontalScale == o.horizontalScale;
}

// Only fields that `operator==` also compares may be mixed in, or equal keys could hash apart and
// miss. The reverse is harmless: keys differing only in `horizontalScale` collide and are told
// apart by the comparison.
size_t ShapedTextCache::KeyHash::operator() (const LayoutKey& k) const
{
    size_t h = (size_t) k.text.hash();
    auto mix = [&h] (size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix (std::hash<float>() (k.style.height));
    mix (std::hash<float>() (k.request.width));
    mix ((size_t) k.request.maxLines);
    mix ((size_t) k.horizontalFlags);
    mix ((size_t) k.style.language.hash());
    mix ((size_t) (k.style.bold ? 1 : 0) | (k.request.wrap ? 2 : 0) | (k.request.ellipsis ? 4 : 0));
    return h;
}

std::shared_ptr<const LaidOutText> ShapedTextCache::find (const LayoutKey& key,
                                                          const std::function<LaidOutText()>& make)
{
    return layouts.find (key, make);
}

size_t ShapedTextCache::layoutsMade() const { return layouts.valuesMade(); }

void ShapedTextCache::clear() { layouts.clear(); }

namespace
{
// Deleted with the framework's other shared objects at shutdown: its glyphs hold typefaces.
struct SharedCache : private juce::DeletedAtShutdown
{
    // Clearing the singleton's pointer keeps it from naming a deleted object. A reference from
    // `shared()` ends with this object, so fetch it at each use.
    ~SharedCache() override { clearSingletonInstance(); }
    ShapedTextCache cache;
    JUCE_DECLARE_SINGLETON (SharedCache, false)
};

JUCE_IMPLEMENT_SINGLETON (SharedCache)
} // namespace

ShapedTextCache& ShapedTextCache::shared() { return SharedCache::getInstance()->cache; }
} // namespace mv::text
