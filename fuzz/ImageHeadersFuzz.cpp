// Fuzz target: the image headers of every format, as read before any pixel is decoded: the
// size probe, the JPEG header with its EXIF orientation, and each decoder (PNG, JPEG, GIF,
// BMP, TIFF, WebP, HEIF) up to its size check, which here refuses every picture, so nothing
// may ever be delivered. Where the probe refuses a file as too large, the decoder must find
// it too large as well: the probe never turns away a picture the decoders would read (GIF
// aside, whose probe reads the logical screen and whose decoder reads the first frame).
#include "recognition/pages/ImageFrames.h"
#include "recognition/pages/ImageHeaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
/** True when the decoder delivered a page under these limits. */
bool decoderDelivers (const uint8_t* data, size_t size, const mv::PageOptions& options, bool& recognised)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::String error;
    bool delivered = false;
    mv::decodeImageStreamFrames (
        stream,
        [&delivered] (const juce::Image&, int, int)
        {
            delivered = true;
            return true;
        },
        error, options, {}, recognised);
    return delivered;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    int width = 0, height = 0;
    juce::MemoryInputStream probe (data, size, false);
    const bool probed = mv::probeImageHeader (probe, width, height);

    juce::MemoryInputStream jpeg (data, size, false);
    mv::JpegHeader header;
    mv::readJpegHeader (jpeg, header);
    mv::exifOrientation (data, size);

    mv::PageOptions noPixels;
    noPixels.maxPixels = 0;
    noPixels.maxPages = 8;
    bool recognised = false;
    if (decoderDelivers (data, size, noPixels, recognised))
        std::abort();

    const mv::PageOptions defaults;
    const bool gif = size >= 3 && std::memcmp (data, "GIF", 3) == 0;
    if (probed && !gif && (juce::int64) width * height > defaults.maxPixels)
    {
        auto small = defaults;
        small.maxSide = 64;
        if (decoderDelivers (data, size, small, recognised))
            std::abort();
    }
    return 0;
}
