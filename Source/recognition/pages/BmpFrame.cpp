// BMP by a small reader of our own: uncompressed pictures of 1, 4, 8, 16, 24 and 32 bits per
// pixel, with palettes and bit-field masks, stored bottom-up or top-down. Rows are read one at a
// time from their place in the file, so a large scan is reduced while it is read. Run-length
// compressed files are not read.

#include "GreyPageBuilder.h"
#include "ImageFrameFormats.h"

#include <array>
#include <limits>
#include <vector>

namespace mv::imageframes
{
namespace
{
// The compression values decodeBmpFrame accepts; it fails on others.
enum Compression : std::uint32_t
{
    plainRgb = 0,
    bitFields = 3,
    alphaBitFields = 6
};

/** One colour channel held by a bit mask, scaled to 0..255. */
struct Channel
{
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t maximum = 0;

    explicit Channel (std::uint32_t m = 0)
        : mask (m)
    {
        if (mask == 0)
            return;
        // Ends only because the mask is known to be non-zero here. For 0x7C00 the shift becomes 10
        // and the maximum 31.
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        maximum = mask >> shift; // a mask with holes counts by its span
    }

    int from (std::uint32_t pixel, int absent) const
    {
        // The caller chooses the value of a missing channel: 0 for a colour, 255 for alpha, which
        // makes the pixel opaque.
        if (mask == 0)
            return absent;
        // Half the maximum is added to round to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. A
        // wide mask times 255 needs the 64 bits.
        return (int) ((((std::uint64_t) (pixel & mask) >> shift) * 255u + maximum / 2) / maximum);
    }
};

juce::uint32 le32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
int le16 (const juce::uint8* p) { return (int) juce::ByteOrder::littleEndianShort (p); }
} // namespace

// Headers, masks and palette are read strictly in sequence, each starting where the previous read
// ended, so their order must not change. Only the pixel rows seek.
bool decodeBmpFrame (juce::InputStream& stream, FrameDelivery& frames)
{
    // The data offset counts from the start of the picture, which need not be position 0 of the
    // stream.
    const auto start = stream.getPosition();
    // 14 bytes of file header plus the first 4 of the info header, which hold its size.
    juce::uint8 fileHeader[18] = {};
    if (stream.read (fileHeader, 18) != 18)
        return frames.fail ("BMP: truncated header");

    const auto dataOffset = (juce::int64) le32 (fileHeader + 10);
    const auto infoSize = le32 (fileHeader + 14);
    // At least 40 bytes puts every field read below inside the buffer; the upper limit bounds the
    // allocation.
    if (infoSize != 12 && (infoSize < 40 || infoSize > 1024))
        return frames.fail ("BMP: unknown header");

    std::vector<juce::uint8> info (infoSize, 0);
    // The size field was already consumed, so it is copied back to keep the offsets below counted
    // from the header's start.
    std::memcpy (info.data(), fileHeader + 14, 4);
    if (stream.read (info.data() + 4, (int) infoSize - 4) != (int) infoSize - 4)
        return frames.fail ("BMP: truncated header");

    juce::int64 width = 0, height = 0;
    int bitsPerPixel = 0;
    std::uint32_t compression = plainRgb, coloursUsed = 0;
    if (infoSize == 12)
    {
        width = le16 (info.data() + 4);
        height = le16 (info.data() + 6);
        bitsPerPixel = le16 (info.data() + 10);
    }
    else
    {
        // Read as signed, because a negative height marks rows stored from the top down.
        width = (juce::int32) le32 (info.data() + 4);
        height = (juce::int32) le32 (info.data() + 8);
        bitsPerPixel = le16 (info.data() + 14);
        compression = le32 (info.data() + 16);
        coloursUsed = le32 (info.data() + 32);
    }

    // The sign must be taken before abs removes it. In 64 bits even the smallest 32-bit height has
    // a positive value.
    const bool topDown = height < 0;
    height = std::abs (height);
    if (width <= 0 || height == 0)
        return frames.deliver ({}, 0, 1);
    // Asked before the page and row buffers are allocated from these dimensions.
    if (!frames.acceptFrameCount (1) || !frames.acceptFrameSize (width, height))
        return frames.deliver ({}, 0, 1);

    // Bit fields come inside a version 3 or later header, or right after a plain one.
    std::array<std::uint32_t, 4> masks{};
    if (compression == bitFields || compression == alphaBitFields)
    {
        if (infoSize >= 52)
        {
            // Three masks fill bytes 40 to 51; the alpha mask ends at byte 56 and is read only
            // when the header reaches that far.
            for (size_t i = 0; i < (infoSize >= 56 ? 4u : 3u); ++i)
                masks[i] = le32 (info.data() + 40 + 4 * i);
        }
        else
        {
            const int count = compression == alphaBitFields ? 4 : 3;
            juce::uint8 extra[16];
            if (stream.read (extra, 4 * count) != 4 * count)
                return frames.fail ("BMP: truncated header");
            for (int i = 0; i < count; ++i)
                masks[(size_t) i] = le32 (extra + 4 * i);
        }
    }
    else if (compression != plainRgb)
    {
        return frames.fail ("BMP: compression " + juce::String (compression) + " not supported");
    }

    const bool paletted = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    if (!paletted && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return frames.fail ("BMP: " + juce::String (bitsPerPixel) + " bits per pixel not supported");
    if ((compression != plainRgb) && (bitsPerPixel != 16 && bitsPerPixel != 32))
        return frames.fail ("BMP: bit fields need 16 or 32 bits per pixel");

    // Plain 16-bit pixels hold five bits per colour. The zero fourth mask makes alpha read as 255.
    if (compression == plainRgb && bitsPerPixel == 16)
        masks = { 0x7C00, 0x03E0, 0x001F, 0 };
    else if (compression == plainRgb && bitsPerPixel == 32)
        masks = { 0x00FF0000, 0x0000FF00, 0x000000FF, 0 }; // the fourth byte is unused here
    const Channel red (masks[0]), green (masks[1]), blue (masks[2]), alpha (masks[3]);

    // The palette follows the headers: BGR triples after a 12-byte header, BGRx quads after others.
    std::array<std::uint8_t, 256> paletteGrey;
    // Indexes beyond the stored entries then give 0 instead of uninitialised values.
    paletteGrey.fill (0);
    if (paletted)
    {
        const std::uint32_t most = 1u << bitsPerPixel;
        // Zero stands for a full palette. Larger counts are cut to what the pixel bits can
        // address, at most 256, the size of the array.
        const std::uint32_t entries = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
        const int entrySize = infoSize == 12 ? 3 : 4;
        for (std::uint32_t i = 0; i < entries; ++i)
        {
            juce::uint8 bgr[4];
            if (stream.read (bgr, entrySize) != entrySize)
                return frames.fail ("BMP: truncated palette");
            paletteGrey[i] = greyFromStraight (bgr[2], bgr[1], bgr[0], 255);
        }
    }

    if (frames.cancelled())
        return false;

    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits fill 30 bytes and take ((240
    // + 31) / 32) × 4 = 32.
    const juce::int64 stride = ((width * bitsPerPixel + 31) / 32) * 4;
    // The stream's read takes an int length, so the cast below must not lose bits.
    if (stride > std::numeric_limits<int>::max())
        return frames.fail ("BMP: rows too long");

    GreyPageBuilder page ((int) width, (int) height, frames.options.maxSide);
    std::vector<juce::uint8> stored ((size_t) stride);
    std::vector<std::uint8_t> row ((size_t) width);
    for (juce::int64 y = 0; y < height; ++y)
    {
        // The page is fed from the top, so in a bottom-up file of 3 rows the first one read is
        // stored row 2.
        const auto storedRow = topDown ? y : height - 1 - y;
        if (!stream.setPosition (start + dataOffset + storedRow * stride)
            || stream.read (stored.data(), (int) stride) != (int) stride)
            return frames.fail ("BMP: truncated pixel data");

        const auto* s = stored.data();
        for (juce::int64 x = 0; x < width; ++x)
        {
            std::uint8_t grey = 255;
            switch (bitsPerPixel)
            {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by
                    // 5.
                    grey = paletteGrey[(s[x >> 3] >> (7 - (x & 7))) & 1];
                    break;
                case 4:
                    // The even pixel of a pair sits in the high four bits.
                    grey = paletteGrey[(s[x >> 1] >> ((x & 1) == 0 ? 4 : 0)) & 15];
                    break;
                case 8:
                    grey = paletteGrey[s[x]];
                    break;
                case 24:
                    // The file stores blue, green, red, so the bytes are passed in reverse.
                    grey = greyFromStraight (s[3 * x + 2], s[3 * x + 1], s[3 * x], 255);
                    break;
                case 16:
                case 32:
                {
                    const auto pixel =
                        bitsPerPixel == 16 ? (std::uint32_t) le16 (s + 2 * x) : le32 (s + 4 * x);
                    grey = greyFromStraight (red.from (pixel, 0), green.from (pixel, 0), blue.from (pixel, 0),
                                             alpha.from (pixel, 255));
                    break;
                }
                default:
                    break;
            }
            row[(size_t) x] = grey;
        }
        page.addRow (row.data());
    }
    return frames.deliver (page.finish(), 0, 1);
}
} // namespace mv::imageframes
