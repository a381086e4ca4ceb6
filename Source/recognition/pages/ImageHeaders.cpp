/*
 * Finds an image's pixel size, and for JPEG its EXIF orientation, from the leading bytes of a
 * stream. probeImageHeader reads 32 bytes and tells the format by its signature: PNG, GIF and BMP
 * are answered from that buffer, while a JPEG is rewound and passed to readJpegHeader, whose
 * scanJpeg walks the segments one after another. The byte readers report a short read as -1, and
 * outputs are reset on entry and filled only on success, so a failed probe leaves zeros.
 */
#include "ImageHeaders.h"

#include <limits>

namespace mv
{
namespace
{
// Ends the scan of a stream that goes on offering markers: with no frame header among the first
// 512, the file is given up.
constexpr int maxJpegMarkers = 512;
constexpr int exifOrientationTag = 0x0112;

int readByte (juce::InputStream& stream)
{
    juce::uint8 b = 0;
    return stream.read (&b, 1) == 1 ? (int) b : -1;
}

int readBigEndian16 (juce::InputStream& stream)
{
    juce::uint8 b[2];
    return stream.read (b, 2) == 2 ? (b[0] << 8) | b[1] : -1;
}

bool isStartOfFrame (int marker)
{
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A BMP stored top row first has a negative height, so -600 counts as 600.
int magnitudeOf (juce::int32 value)
{
    // Negating -2147483648 would overflow, so it becomes 2147483647.
    if (value == std::numeric_limits<juce::int32>::min())
        return std::numeric_limits<int>::max();
    return value < 0 ? -value : value;
}

// A plain cast would turn a huge size negative, and the probe would report it as unreadable; kept
// positive, it reaches the caller's pixel limit and is refused there.
int positiveOrMax (juce::uint32 value)
{
    return (value & 0x80000000u) != 0 ? std::numeric_limits<int>::max() : (int) value;
}

bool scanJpeg (juce::InputStream& stream, JpegHeader& header)
{
    for (int markers = 0; markers < maxJpegMarkers; ++markers)
    {
        if (readByte (stream) != 0xFF)
            return false;

        int marker = readByte (stream);
        while (marker == 0xFF) // fill bytes before a marker are allowed
            marker = readByte (stream);
        if (marker < 0)
            return false;

        // Restart markers, the start marker and 01 stand alone: reading a length here would
        // swallow the next marker.
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
            continue;

        const int length = readBigEndian16 (stream);
        if (length < 0)
            return false;

        if (isStartOfFrame (marker))
        {
            // One precision byte, then height before width, high byte first: 08 02 58 03 20 is 600
            // high and 800 wide.
            juce::uint8 frame[5];
            if (stream.read (frame, 5) != 5)
                return false;
            header.height = (frame[1] << 8) | frame[2];
            header.width = (frame[3] << 8) | frame[4];
            return header.width > 0 && header.height > 0;
        }

        // The length counts its own two bytes, so 2 means an empty segment and 16 leaves a payload
        // of 14.
        if (length <= 1)
            return false;

        const int payload = length - 2;
        // Other data also travels in E1 segments and yields 1, so the search goes on until an
        // orientation other than 1 turns up. A 16-bit length keeps this buffer under 64 KiB.
        if (marker == 0xE1 && header.orientation == 1 && payload > 6)
        {
            juce::HeapBlock<juce::uint8> segment ((size_t) payload);
            if (stream.read (segment.get(), payload) != payload)
                return false;
            header.orientation = exifOrientation (segment.get(), (size_t) payload);
        }
        else if (payload > 0)
        {
            const auto before = stream.getPosition();
            stream.skipNextBytes (payload);
            // skipNextBytes returns nothing, so only the position shows that the stream ended
            // inside the segment.
            if (stream.getPosition() != before + payload)
                return false;
        }
    }
    return false;
}
} // namespace

int exifOrientation (const juce::uint8* data, size_t size)
{
    // Six bytes of prefix and eight of TIFF header: the reads up to the directory offset need all
    // 14.
    if (size < 14 || std::memcmp (data, "Exif\0\0", 6) != 0)
        return 1;

    const juce::uint8* tiff = data + 6;
    const size_t tiffSize = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;

    auto read16 = [&] (size_t at) -> juce::uint32
    {
        return little ? (juce::uint32) (tiff[at] | (tiff[at + 1] << 8))
                      : (juce::uint32) ((tiff[at] << 8) | tiff[at + 1]);
    };
    auto read32 = [&] (size_t at) -> juce::uint32
    { return little ? (read16 (at) | (read16 (at + 2) << 16)) : ((read16 (at) << 16) | read16 (at + 2)); };

    if (read16 (2) != 42)
        return 1;

    const size_t ifd = read32 (4);
    // Subtracting after the comparison cannot wrap, as ifd + 2 could. With 20 bytes and an offset
    // of 19, one byte is left and the count cannot be read.
    if (ifd > tiffSize || tiffSize - ifd < 2)
        return 1;

    const size_t entries = read16 (ifd);
    for (size_t i = 0; i < entries; ++i)
    {
        const size_t entry = ifd + 2 + i * 12;
        // The entry count comes from the file, so each 12-byte entry is checked before it is read.
        if (entry > tiffSize || tiffSize - entry < 12)
            return 1;
        // SHORT (type 3), one value, held in the first two bytes of the value field.
        if (read16 (entry) == exifOrientationTag)
        {
            const auto value = read16 (entry + 8);
            return read16 (entry + 2) == 3 && value >= 1 && value <= 8 ? (int) value : 1;
        }
    }
    return 1;
}

bool readJpegHeader (juce::InputStream& stream, JpegHeader& header)
{
    header = {};
    juce::uint8 start[2];
    if (stream.read (start, 2) != 2 || start[0] != 0xFF || start[1] != 0xD8)
        return false;
    if (scanJpeg (stream, header))
        return true;
    // A failed scan may already have stored an orientation or one side.
    header = {};
    return false;
}

bool probeImageHeader (juce::InputStream& stream, int& width, int& height)
{
    width = 0;
    height = 0;

    // A short stream leaves zeros at the end, and each branch tests `got` for the fields it reads.
    juce::uint8 b[32] = {};
    const int got = stream.read (b, (int) sizeof (b));
    if (got < 0)
        return false;

    auto le16 = [&] (int at) { return (int) juce::ByteOrder::littleEndianShort (b + at); };
    auto le32 = [&] (int at) { return (juce::int32) juce::ByteOrder::littleEndianInt (b + at); };
    auto be32 = [&] (int at) { return juce::ByteOrder::bigEndianInt (b + at); };

    int w = 0, h = 0;
    if (got >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
    {
        w = positiveOrMax (be32 (16));
        h = positiveOrMax (be32 (20));
    }
    else if (got >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
    {
        w = le16 (6);
        h = le16 (8);
    }
    else if (got >= 22 && b[0] == 'B' && b[1] == 'M')
    {
        // As the BMP reader takes them: the 12-byte core header of OS/2 holds two 16-bit
        // sizes, the later headers (40 bytes or more) two 32-bit ones.
        const auto infoSize = (juce::uint32) le32 (14);
        if (infoSize == 12)
        {
            w = le16 (18);
            h = le16 (20);
        }
        else if (got >= 26 && infoSize >= 40 && infoSize <= 1024)
        {
            w = magnitudeOf (le32 (18));
            h = magnitudeOf (le32 (22));
        }
    }
    else if (got >= 4 && b[0] == 0xFF && b[1] == 0xD8)
    {
        // The probe has already moved the stream past the start marker that readJpegHeader expects
        // first.
        if (!stream.setPosition (0))
            return false;
        JpegHeader jpeg;
        if (!readJpegHeader (stream, jpeg))
            return false;
        w = jpeg.width;
        h = jpeg.height;
    }

    if (w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

} // namespace mv
