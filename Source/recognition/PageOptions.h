#pragma once

#include <cstdint>

namespace mv
{
/** The limits within which page images are made from a PDF or image file. Imports use the
    defaults; the page stages only read them. */
struct PageOptions
{
    /** Longest side of a delivered page image, in pixels. */
    std::int32_t maxSide = 3000;
    /** Width at which PDF pages are rendered, in pixels. */
    std::int32_t pdfWidth = 2480;
    /** Most pages or frames taken from one file. */
    std::int32_t maxPages = 40;
    /** Largest pixel count of an image file, tested on its header before anything is decoded. */
    std::int64_t maxPixels = 100000000;
};
} // namespace mv
