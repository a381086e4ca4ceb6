// Texts from song files (titles, composers, marks) and catalogues reach the shaping layer:
// any valid UTF-8 text, with bidirectional controls, marks and mixed scripts, must lay out in
// every direction and width without fault.

#include "core/CheckedUtf8.h"
#include "text/TextBlockLayout.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // The first byte chooses the language, the direction, wrapping and the width.
    const auto options = data[0];
    const auto text = mv::stringFromUtf8 (std::string_view ((const char*) data + 1, size - 1));
    const char* languages[] = { "fr", "ar", "th", "ja" };
    mv::text::TextStyle style;
    style.language = languages[options & 3];
    style.rightToLeft = (options & 4) != 0;
    style.height = 14.0f;
    mv::text::LayoutRequest request;
    request.wrap = (options & 8) != 0;
    request.maxLines = 1 + ((options >> 4) & 3);
    request.width = (float) ((options >> 6) * 40);
    const auto block = mv::text::layoutText (text, style, request);
    // The fonts live in JUCE's shared objects, deleted at shutdown: with no JUCE initialiser
    // here, delete them on the way out, before the leak counters the first font started go.
    static const struct DeleteSharedObjects
    {
        ~DeleteSharedObjects() { juce::DeletedAtShutdown::deleteAll(); }
    } atExit;
    mv::text::toGlyphs (block, request.width, juce::Justification::centred);
    return 0;
}
