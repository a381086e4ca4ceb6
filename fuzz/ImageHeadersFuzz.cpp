// Fuzz target: the header probes that size every image before it is decoded, and the EXIF
// orientation reader.
#include "import/ImageHeaders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    int width = 0, height = 0;
    juce::MemoryInputStream probe (data, size, false);
    mv::probeImageHeader (probe, width, height);

    juce::MemoryInputStream jpeg (data, size, false);
    mv::JpegHeader header;
    mv::readJpegHeader (jpeg, header);

    mv::exifOrientation (data, size);
    return 0;
}
