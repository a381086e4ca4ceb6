// Fuzz target: any bytes as a PDF through poppler, rendered small.
#include "recognition/pages/PdfPages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mv::PageOptions options;
    options.pdfWidth = 200;
    options.maxSide = 300;
    options.maxPages = 4;
    // Drawn here, where the fuzzer sees the drawing, rather than in a process of its own.
    options.pdfPageMilliseconds = 0;
    options.pdfPageBytes = 0;
    juce::String error;
    mv::forEachPdfPageInData (data, size, [] (const juce::Image& page, int, int) { return page.isValid(); },
                              error, options, {});
    return 0;
}
