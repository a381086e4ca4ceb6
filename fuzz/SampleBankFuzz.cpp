// A sample bank folder: "instrument.txt" and the bounds of "samples.bin". The input is the
// text, then a NUL byte, then the bytes of samples.bin.

#include "sound/sampled/SampleBankReader.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* split = (const uint8_t*) std::memchr (data, 0, size);
    const size_t textSize = split != nullptr ? (size_t) (split - data) : size;
    const uint8_t* samples = split != nullptr ? split + 1 : data + size;
    const size_t samplesSize = size - textSize - (split != nullptr ? 1 : 0);

    std::istringstream text (std::string ((const char*) data, textSize));
    mv::SampleBank bank;
    std::string error;
    if (mv::readInstrumentText (text, bank, "fuzz", error))
        mv::placeSamples (bank, samples, samplesSize, "fuzz", error);
    return 0;
}
