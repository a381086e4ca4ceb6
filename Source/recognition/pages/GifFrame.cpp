// GIF by a reader of our own (JUCE's reads outside its buffers on ordinary files): the first
// image of the file at its own size, its transparent colour white. Later frames of an
// animation are not read. Data cut short leaves the rest of the picture white, as viewers do.

#include "GreyPageBuilder.h"
#include "ImageFrameFormats.h"

#include <array>
#include <vector>

namespace mv::imageframes
{
namespace
{
constexpr int maxCodes = 4096;

int readByte (juce::InputStream& stream)
{
    juce::uint8 b = 0;
    return stream.read (&b, 1) == 1 ? (int) b : -1;
}

/** Reads a colour table of 2^(bits+1) entries as grey levels. */
bool readPalette (juce::InputStream& stream, int flags, std::array<std::uint8_t, 256>& grey)
{
    const int entries = 2 << (flags & 7);
    juce::uint8 rgb[768];
    if (stream.read (rgb, 3 * entries) != 3 * entries)
        return false;
    for (int i = 0; i < entries; ++i)
        grey[(size_t) i] = greyFromStraight (rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255);
    return true;
}

/** The bytes of a chain of data sub-blocks, one at a time. */
class SubBlocks
{
public:
    explicit SubBlocks (juce::InputStream& s)
        : stream (s)
    {
    }

    int next()
    {
        while (left == 0)
        {
            if (ended)
                return -1;
            left = readByte (stream);
            if (left <= 0)
            {
                ended = true;
                left = 0;
                return -1;
            }
        }
        --left;
        return readByte (stream);
    }

private:
    juce::InputStream& stream;
    int left = 0;
    bool ended = false;
};

bool skipSubBlocks (juce::InputStream& stream)
{
    for (;;)
    {
        const int size = readByte (stream);
        if (size < 0)
            return false;
        if (size == 0)
            return true;
        const auto before = stream.getPosition();
        stream.skipNextBytes (size);
        if (stream.getPosition() != before + size)
            return false;
    }
}

/** Decodes LZW codes into `indices` (w × h palette indices) until the end code, the end of
    the data or a full picture. False on a code that cannot occur. */
bool decodeLzw (juce::InputStream& stream, int minimumCodeSize, std::vector<std::uint8_t>& indices,
                size_t& written)
{
    const int clearCode = 1 << minimumCodeSize, endCode = clearCode + 1;
    std::vector<std::uint16_t> prefix (maxCodes);
    std::vector<std::uint8_t> suffix (maxCodes), stack (maxCodes + 1);
    for (int i = 0; i < clearCode; ++i)
        suffix[(size_t) i] = (std::uint8_t) i;

    SubBlocks data (stream);
    int codeSize = minimumCodeSize + 1, nextCode = endCode + 1, previous = -1;
    std::uint32_t bits = 0;
    int bitCount = 0;
    std::uint8_t first = 0;
    written = 0;

    while (written < indices.size())
    {
        while (bitCount < codeSize)
        {
            const int b = data.next();
            if (b < 0)
                return true; // cut short: the rest stays white
            bits |= (std::uint32_t) b << bitCount;
            bitCount += 8;
        }
        const int code = (int) (bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == clearCode)
        {
            codeSize = minimumCodeSize + 1;
            nextCode = endCode + 1;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return true;

        int depth = 0;
        int walk = code;
        if (previous < 0)
        {
            if (code >= clearCode)
                return false;
        }
        else if (code > nextCode || (code == nextCode && nextCode >= maxCodes))
        {
            return false;
        }
        else if (code == nextCode)
        {
            // The code being defined: the previous string plus its own first byte.
            stack[(size_t) depth++] = first;
            walk = previous;
        }

        while (walk >= clearCode)
        {
            if (depth >= maxCodes)
                return false;
            stack[(size_t) depth++] = suffix[(size_t) walk];
            walk = prefix[(size_t) walk];
        }
        first = (std::uint8_t) walk;
        stack[(size_t) depth++] = first;

        while (depth > 0 && written < indices.size())
            indices[written++] = stack[(size_t) --depth];

        if (previous >= 0 && nextCode < maxCodes)
        {
            prefix[(size_t) nextCode] = (std::uint16_t) previous;
            suffix[(size_t) nextCode] = first;
            ++nextCode;
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
    }
    return true;
}

/** Where stored row r of an interlaced picture of `height` rows lies. */
int interlacedRow (int r, int height)
{
    const int passes[4][2] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };
    for (const auto& pass : passes)
    {
        const int rows = (height - pass[0] + pass[1] - 1) / pass[1];
        if (r < rows)
            return pass[0] + r * pass[1];
        r -= rows;
    }
    return 0;
}
} // namespace

bool decodeGifFrame (juce::InputStream& stream, FrameDelivery& frames)
{
    juce::uint8 header[13];
    if (stream.read (header, 13) != 13 || std::memcmp (header, "GIF", 3) != 0)
        return frames.fail ("GIF: truncated header");

    std::array<std::uint8_t, 256> globalGrey, grey;
    globalGrey.fill (0);
    if ((header[10] & 0x80) != 0 && !readPalette (stream, header[10], globalGrey))
        return frames.fail ("GIF: truncated colour table");

    int transparent = -1;
    for (;;)
    {
        const int introducer = readByte (stream);
        if (introducer < 0 || introducer == ';')
            return frames.deliver ({}, 0, 1); // no image in the file
        if (introducer == '!')
        {
            const int label = readByte (stream);
            if (label == 0xF9)
            {
                juce::uint8 control[5];
                if (stream.read (control, 5) != 5)
                    return frames.fail ("GIF: truncated extension");
                transparent = (control[1] & 1) != 0 ? control[4] : -1;
                // The block of 4 was read with its size byte; the chain goes on from here.
            }
            if (label < 0 || !skipSubBlocks (stream))
                return frames.fail ("GIF: truncated extension");
            continue;
        }
        if (introducer == ',')
            break;
    }

    juce::uint8 descriptor[9];
    if (stream.read (descriptor, 9) != 9)
        return frames.fail ("GIF: truncated image descriptor");
    const int width = (int) juce::ByteOrder::littleEndianShort (descriptor + 4);
    const int height = (int) juce::ByteOrder::littleEndianShort (descriptor + 6);
    if (!frames.acceptFrameCount (1) || !frames.acceptFrameSize (width, height))
        return frames.deliver ({}, 0, 1);

    grey = globalGrey;
    if ((descriptor[8] & 0x80) != 0 && !readPalette (stream, descriptor[8], grey))
        return frames.fail ("GIF: truncated colour table");
    if (transparent >= 0)
        grey[(size_t) transparent] = 255;

    const int minimumCodeSize = readByte (stream);
    if (minimumCodeSize < 1 || minimumCodeSize > 11)
        return frames.fail ("GIF: bad code size");
    if (frames.cancelled())
        return false;

    std::vector<std::uint8_t> indices ((size_t) width * (size_t) height);
    size_t written = 0;
    if (!decodeLzw (stream, minimumCodeSize, indices, written))
        return frames.fail ("GIF: damaged picture data");

    const bool interlaced = (descriptor[8] & 0x40) != 0;
    GreyPageBuilder page (width, height, frames.options.maxSide);
    std::vector<std::uint8_t> row ((size_t) width);
    std::vector<int> storedRowOf ((size_t) height);
    for (int r = 0; r < height; ++r)
        storedRowOf[(size_t) (interlaced ? interlacedRow (r, height) : r)] = r;
    for (int y = 0; y < height; ++y)
    {
        const size_t start = (size_t) storedRowOf[(size_t) y] * (size_t) width;
        for (size_t x = 0; x < (size_t) width; ++x)
            row[x] = start + x < written ? grey[indices[start + x]]
                                         : (std::uint8_t) 255; // white where data ran out
        page.addRow (row.data());
    }
    return frames.deliver (page.finish(), 0, 1);
}
} // namespace mv::imageframes
