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
    /** What drawing one PDF page may cost, in time and in memory: a printed score's page takes
        well under a second and some tens of MB, while a page of a million path segments took
        minutes and gigabytes. A page over either is left out and the others are read. 0 for
        both draws pages in the calling process with no limit (the fuzz target, which must see
        the drawing itself). */
    std::int32_t pdfPageMilliseconds = 10000;
    std::int64_t pdfPageBytes = std::int64_t (1) << 30;
};
} // namespace mv
