#pragma once

/** Image files as page images: every frame of a multi-page TIFF, the first frame of a GIF or
    WebP, the primary image of a HEIF, the one image of a PNG, JPEG or BMP. The format is told
    by the file's first bytes, not its extension.

    PNG goes through libpng, JPEG through libjpeg, TIFF through libtiff, WebP through libwebp,
    HEIF through libheif, GIF and BMP through small readers of our own. (JUCE 7's PNG, JPEG and
    GIF readers are not used: each misbehaves on damaged files, and they cannot stream.) Each frame's size is read from
    the file and checked against `maxPixels` before any pixel is allocated; a size that cannot
    be read is refused. JPEG photos are turned upright by their EXIF orientation, HEIF images
    by their own rotation. Colour profiles are not applied. Pages larger than `maxSide` are
    reduced by area averaging, and every page is grey, transparent parts white.

    Runs on the calling worker thread, callbacks included; calls share nothing, so several
    workers may decode different files at once. */

#include "PageImage.h"
#include "PageOptions.h"

namespace mv
{
/** Delivers every frame of the file in order. True when every frame was delivered and the
    callback returned true each time. False otherwise, with `error` set when the file was
    refused ("Image trop longue : %1 pages (%2 au plus).", "Image trop grande : %1 × %2 pixels
    (%3 mégapixels au plus)." with `recognised` true) or a decoder failed ("Image illisible (%1)"
    with the decoder's text, `recognised` false); `error` untouched after a cancel, a stop asked
    by the callback, or a file in no format read here (`recognised` false). */
bool decodeImageFrames (const juce::File& file, const PageCallback& onPage, juce::String& error,
                        const PageOptions& options, const CancelCallback& cancel, bool& recognised);

/** The same from a seekable stream positioned at the start of the image. */
bool decodeImageStreamFrames (juce::InputStream& stream, const PageCallback& onPage, juce::String& error,
                              const PageOptions& options, const CancelCallback& cancel, bool& recognised);

} // namespace mv
