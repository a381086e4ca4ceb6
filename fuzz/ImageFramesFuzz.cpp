// Fuzz target: any bytes through the image frame decoders (PNG, JPEG, GIF, BMP, TIFF, WebP,
// HEIF), with limits small enough to keep each run short.
#include "recognition/pages/ImageFrames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    mv::PageOptions options;
    options.maxSide = 500;
    options.maxPages = 8;
    options.maxPixels = 4000000;
    juce::String error;
    bool recognised = false;
    mv::decodeImageStreamFrames (
        stream, [] (const juce::Image& page, int, int) { return page.isValid(); }, error, options, {},
        recognised);
    return 0;
}
