// Reads the four custom-colour settings texts from arbitrary bytes (split at the first three
// line feeds) and checks that whatever was read writes out and reads back unchanged.

#include "core/CheckedUtf8.h"
#include "views/CustomColours.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The settings store hands over decoded texts; juce::String must never see broken UTF-8.
    const std::string_view bytes (reinterpret_cast<const char*> (data), size);
    if (!mv::isValidUtf8 (bytes))
        return 0;

    const auto all = mv::stringFromUtf8 (bytes);

    juce::String parts[4];
    int start = 0;
    for (int i = 0; i < 3; ++i)
    {
        const int end = all.indexOfChar (start, '\n');
        if (end < 0)
            break;
        parts[i] = all.substring (start, end);
        start = end + 1;
    }
    parts[3] = all.substring (start);

    using namespace mv::keycolours;
    const auto colours = readCustomColours ({ parts[0], parts[1], parts[2], parts[3] });
    if (!(readCustomColours (writeCustomColours (colours)) == colours))
        std::abort();

    for (const auto& part : parts)
        if (const auto colour = parseHexColour (part); !colour.isTransparent() && !colour.isOpaque())
            std::abort();
    return 0;
}
