// Fuzz target: any small grey page through the whole page analysis (normalisation, skew,
// rotation, both staff detectors and the system crops). The first two bytes give the width and
// height (1 to 256 and 1 to 256); the rest are the pixels, repeated to fill the page. Each page
// is analysed again in one workspace carried from input to input, which must change nothing.
#include "recognition/analysis/SystemDetection.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int width = data[0] + 1, height = data[1] + 1;
    mv::GreyMap page (width, height);
    for (size_t i = 0; i < page.pixels.size(); ++i)
        page.pixels[i] = data[2 + i % (size - 2)];
    const auto image = page.toImage();
    const auto analysis = mv::findSystemsOnPage (image);
    for (const auto& system : analysis.systems)
        if (system.image.isValid() && system.image.getFormat() != juce::Image::SingleChannel)
            __builtin_trap();

    static mv::PageWorkspace workspace;
    const auto again = mv::findSystemsOnPage (image, workspace);
    auto bytes = [] (const juce::Image& i) { return mv::GreyMap::fromImage (i).pixels; };
    if (bytes (again.page) != bytes (analysis.page) || again.skewDegrees != analysis.skewDegrees
        || again.staffCount != analysis.staffCount || again.dewarped != analysis.dewarped
        || again.systems.size() != analysis.systems.size())
        __builtin_trap();
    for (size_t i = 0; i < analysis.systems.size(); ++i)
        if (again.systems[i].rect != analysis.systems[i].rect
            || bytes (again.systems[i].image) != bytes (analysis.systems[i].image))
            __builtin_trap();
    return 0;
}
