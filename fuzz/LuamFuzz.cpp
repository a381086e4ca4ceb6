// A Luam song file as anyone may send it.

#include "song/LuamReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::Song song;
    juce::String error;
    mv::readLuamData ((const char*) data, size, "fuzz", song, error);
    return 0;
}
