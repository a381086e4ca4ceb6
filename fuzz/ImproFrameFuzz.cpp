// An improvisation frame, which travels with a song file from anyone.

#include "practice/improvisation/FrameReader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::ImproFrame frame;
    juce::String error;
    mv::readImproFrameBytes (std::string_view ((const char*) data, size), frame, error);
    return 0;
}
