#pragma once

/** Sizes read from image file headers without decoding any pixel.

    Every image decoder asks these first and refuses what they cannot read, so that no pixel
    buffer is ever sized from a number that was not checked against the page limits. Streams
    are outside input: every read is bounded and a short or damaged header simply fails.
    No state; any thread. */

#include <juce_core/juce_core.h>

namespace mv
{
/** The pixel size from the header of a PNG, GIF, BMP or JPEG stream, read from its start:
    PNG from its header chunk (a value with its top bit set counts as 2147483647), GIF from
    its logical screen, BMP from its info header (the 12-byte core header's 16-bit sizes, or the
    magnitudes of a later header of 40 to 1024 bytes), JPEG from the first frame header
    found by a marker scan that may go past the first 32 bytes. False, with 0 × 0, for any
    other stream or a size that is not positive. */
bool probeImageHeader (juce::InputStream& stream, int& width, int& height);

/** What the JPEG decoder needs before it decodes: the frame size and the EXIF orientation
    (1 to 8; 1 when the file has none or an invalid one). */
struct JpegHeader
{
    int width = 0;
    int height = 0;
    int orientation = 1;
};

/** Scans a JPEG stream from its start marker to its first frame header, reading the
    orientation of an EXIF segment met on the way. False when no positive size is found. */
bool readJpegHeader (juce::InputStream& stream, JpegHeader& header);

/** The orientation tag of an EXIF block ("Exif\0\0" followed by its TIFF structure), or 1. */
int exifOrientation (const juce::uint8* data, size_t size);

} // namespace mv
