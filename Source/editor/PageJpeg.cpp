#include "PageJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace mv::editor
{
namespace
{
constexpr int blockSize = 16;       // a block of the page with its chroma halved both ways
constexpr int stripCapacity = 1024; // blocks packed side by side for one run of the library
constexpr size_t blockRowBytes = (size_t) blockSize * 3;

bool framesRgbAsBgr (const juce::Image& image, const juce::Image::BitmapData& pixels)
{
    // The framework's RGB pixels lie blue, green, red in memory on this platform; any other
    // layout goes through its own writer.
    juce::PixelRGB probe;
    probe.setARGB (255, 1, 2, 3);
    const auto* order = reinterpret_cast<const juce::uint8*> (&probe);
    return image.getFormat() == juce::Image::RGB && pixels.pixelStride == 3 && order[0] == 3 && order[2] == 1;
}

bool writeThroughFramework (const juce::Image& image, std::vector<uint8_t>& jpeg)
{
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat format;
    format.setQuality (0.9f);
    if (!format.writeImageToStream (image, stream) || stream.getDataSize() == 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*> (stream.getData());
    jpeg.assign (bytes, bytes + stream.getDataSize());
    return true;
}

int bigEndian16 (const uint8_t* p) { return (p[0] << 8) | p[1]; }

/** Where the coded data of a JPEG the library wrote begins (after the start-of-scan segment),
    and where the frame's height is written (its width follows); false for anything else. */
bool findScan (const uint8_t* bytes, size_t size, size_t& scanStart, size_t& heightAt)
{
    size_t p = 2;
    heightAt = 0;
    while (p + 4 <= size && bytes[p] == 0xFF)
    {
        const int marker = bytes[p + 1];
        const auto length = (size_t) bigEndian16 (bytes + p + 2);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            heightAt = p + 5;
        p += 2 + length;
        if (marker == 0xDA)
        {
            scanStart = p;
            return heightAt != 0 && p + 2 <= size && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9;
        }
    }
    return false;
}

bool isRestart (uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

/** A row of a block against the pattern, eight bytes at a time: the page asks it for most of
    its pixels, too often for a call to the library's comparison. */
bool sameRow (const uint8_t* row, const uint8_t* pattern)
{
    uint64_t difference = 0;
    for (size_t i = 0; i < blockRowBytes; i += 8)
    {
        uint64_t a, b;
        std::memcpy (&a, row + i, 8);
        std::memcpy (&b, pattern + i, 8);
        difference |= a ^ b;
    }
    return difference == 0;
}
} // namespace

/** The library's compressor, kept from one run to the next, and the bytes it last wrote. */
struct PageJpegEncoder::Library
{
    Library()
    {
        info.err = jpeg_std_error (&errors);
        errors.error_exit = [] (j_common_ptr common)
        { std::longjmp (static_cast<Library*> (common->client_data)->jump, 1); };
        errors.output_message = [] (j_common_ptr) {};
        info.client_data = this;
        if (setjmp (jump) != 0)
            return;
        jpeg_create_compress (&info);
        destination.init_destination = [] (j_compress_ptr c)
        {
            auto& self = *static_cast<Library*> (c->client_data);
            if (self.output.size() < 65536)
                self.output.resize (65536);
            self.destination.next_output_byte = self.output.data();
            self.destination.free_in_buffer = self.output.size();
        };
        destination.empty_output_buffer = [] (j_compress_ptr c) -> boolean
        {
            auto& self = *static_cast<Library*> (c->client_data);
            const auto full = self.output.size();
            self.output.resize (2 * full);
            self.destination.next_output_byte = self.output.data() + full;
            self.destination.free_in_buffer = full;
            return TRUE;
        };
        destination.term_destination = [] (j_compress_ptr c)
        {
            auto& self = *static_cast<Library*> (c->client_data);
            self.written = self.output.size() - self.destination.free_in_buffer;
        };
        info.dest = &destination;
        created = true;
    }

    ~Library()
    {
        if (created)
            jpeg_destroy_compress (&info);
    }

    /** Encodes the rows as one image, with the settings of the framework's writer at quality 0.9
        (floating-point transform) but for the tables, the standard ones so that every run shares
        them, and a restart marker after every block. */
    bool run (JSAMPROW* rows, int width, int height)
    {
        written = 0;
        if (!created || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
            return false;
        if (setjmp (jump) != 0)
        {
            jpeg_abort_compress (&info);
            return false;
        }
        info.image_width = (JDIMENSION) width;
        info.image_height = (JDIMENSION) height;
        info.input_components = 3;
        info.in_color_space = JCS_EXT_BGR;
        info.write_JFIF_header = 1;
        jpeg_set_defaults (&info);
        info.dct_method = JDCT_FLOAT;
        info.optimize_coding = FALSE;
        jpeg_set_quality (&info, 90, TRUE);
        info.restart_interval = 1;
        jpeg_start_compress (&info, TRUE);
        while (info.next_scanline < info.image_height)
            jpeg_write_scanlines (&info, rows + info.next_scanline, info.image_height - info.next_scanline);
        jpeg_finish_compress (&info);
        return true;
    }

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf jump{};
    bool created = false;
    std::vector<uint8_t> output;
    size_t written = 0;
};

PageJpegEncoder::PageJpegEncoder()
    : library (std::make_unique<Library>())
{
}

PageJpegEncoder::~PageJpegEncoder() = default;

bool PageJpegEncoder::encodeWhole (const juce::Image& image, std::vector<uint8_t>& jpeg)
{
    jpeg.clear();
    if (!image.isValid())
        return false;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    if (!framesRgbAsBgr (image, pixels))
        return writeThroughFramework (image, jpeg);
    std::vector<JSAMPROW> rows ((size_t) image.getHeight());
    for (int y = 0; y < image.getHeight(); ++y)
        rows[(size_t) y] = pixels.getLinePointer (y);
    Library library;
    if (!library.run (rows.data(), image.getWidth(), image.getHeight()))
        return false;
    jpeg.assign (library.output.begin(), library.output.begin() + (std::ptrdiff_t) library.written);
    return true;
}

bool PageJpegEncoder::runLibrary (const uint8_t* const* rows, int width, int height)
{
    if (!library->run (const_cast<JSAMPROW*> (rows), width, height))
        return false;
    // Every run's header is every page's but for the size of the frame: the first is kept.
    size_t scanStart = 0, heightAt = 0;
    if (header.empty() && findScan (library->output.data(), library->written, scanStart, heightAt))
    {
        header.assign (library->output.begin(), library->output.begin() + (std::ptrdiff_t) scanStart);
        header.push_back (0xFF);
        header.push_back (0xD9);
    }
    return true;
}

/** The coded blocks of the library's last run appended to `coded`, in order, each starting at
    the offset appended to `starts`, which ends with the end of the last. */
static bool splitBlocks (const std::vector<uint8_t>& output, size_t written, std::vector<uint8_t>& coded,
                         std::vector<size_t>& starts)
{
    size_t scanStart = 0, heightAt = 0;
    if (!findScan (output.data(), written, scanStart, heightAt))
        return false;
    const auto* p = output.data() + scanStart;
    const auto* const stop = output.data() + written - 2;
    starts.push_back (coded.size());
    while (p < stop)
    {
        const auto* ff = static_cast<const uint8_t*> (std::memchr (p, 0xFF, (size_t) (stop - p)));
        if (ff == nullptr)
        {
            coded.insert (coded.end(), p, stop);
            break;
        }
        if (ff + 1 >= stop)
            return false;
        if (isRestart (ff[1]))
        {
            coded.insert (coded.end(), p, ff);
            starts.push_back (coded.size());
        }
        else
        {
            coded.insert (coded.end(), p, ff + 2);
        }
        p = ff + 2;
    }
    starts.push_back (coded.size());
    return true;
}

int PageJpegEncoder::plainBlockOf (const uint8_t* pattern)
{
    for (size_t i = 0; i < plainBlocks.size(); ++i)
        if (std::memcmp (plainBlocks[i].colour.data(), pattern, 3) == 0)
            return (int) i;

    // Sixteen rows of the pattern make the block.
    const uint8_t* rows[blockSize];
    std::fill (std::begin (rows), std::end (rows), pattern);
    std::vector<uint8_t> bytes;
    std::vector<size_t> starts;
    if (!runLibrary (rows, blockSize, blockSize)
        || !splitBlocks (library->output, library->written, bytes, starts) || starts.size() != 2)
        return -1;
    PlainBlock block;
    std::memcpy (block.colour.data(), pattern, 3);
    block.bytes = std::move (bytes);
    plainBlocks.push_back (std::move (block));
    return (int) plainBlocks.size() - 1;
}

bool PageJpegEncoder::codeStrip (int width)
{
    if (stripBlocks.empty())
        return true;
    const uint8_t* rows[blockSize];
    const auto stride = (size_t) stripCapacity * blockRowBytes;
    for (int y = 0; y < blockSize; ++y)
        rows[y] = strip.data() + (size_t) y * stride;
    std::vector<size_t> starts;
    if (!runLibrary (rows, width, blockSize)
        || !splitBlocks (library->output, library->written, coded, starts)
        || starts.size() != stripBlocks.size() + 1)
        return false;
    for (size_t i = 0; i < stripBlocks.size(); ++i)
        pieces[(size_t) stripBlocks[i]] = { -1, starts[i], starts[i + 1] - starts[i] };
    stripBlocks.clear();
    return true;
}

bool PageJpegEncoder::encode (const juce::Image& image, std::vector<uint8_t>& jpeg)
{
    jpeg.clear();
    if (!image.isValid())
        return false;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    if (!framesRgbAsBgr (image, pixels))
        return writeThroughFramework (image, jpeg);

    const int width = image.getWidth(), height = image.getHeight();
    if (width > 0xFFFF || height > 0xFFFF)
        return false;
    const int across = (width + blockSize - 1) / blockSize, down = (height + blockSize - 1) / blockSize;
    const int wholeAcross = width / blockSize, wholeDown = height / blockSize;
    pieces.assign ((size_t) across * (size_t) down, {});
    coded.clear();
    stripBlocks.clear();
    strip.resize ((size_t) stripCapacity * blockRowBytes * blockSize);
    const auto stride = (size_t) stripCapacity * blockRowBytes;

    // The whole blocks: one colour, or packed into the strip.
    uint8_t pattern[blockRowBytes];
    std::memset (pattern, 0, sizeof (pattern));
    int patternBlock = -1;
    for (int by = 0; by < wholeDown; ++by)
        for (int bx = 0; bx < wholeAcross; ++bx)
        {
            const auto x = (size_t) bx * blockRowBytes;
            const auto* corner = pixels.getLinePointer (by * blockSize) + x;
            if (patternBlock < 0 || std::memcmp (pattern, corner, 3) != 0)
            {
                for (size_t i = 0; i < blockRowBytes; i += 3)
                    std::memcpy (pattern + i, corner, 3);
                patternBlock = -1;
            }
            bool plain = true;
            for (int y = 0; y < blockSize && plain; ++y)
                plain = sameRow (pixels.getLinePointer (by * blockSize + y) + x, pattern);
            const auto index = (size_t) by * (size_t) across + (size_t) bx;
            if (plain)
            {
                if (patternBlock < 0)
                    patternBlock = plainBlockOf (pattern);
                if (patternBlock < 0)
                    return false;
                pieces[index].plain = patternBlock;
                continue;
            }
            const auto slot = stripBlocks.size() * blockRowBytes;
            for (int y = 0; y < blockSize; ++y)
                std::memcpy (strip.data() + (size_t) y * stride + slot,
                             pixels.getLinePointer (by * blockSize + y) + x, blockRowBytes);
            stripBlocks.push_back ((int) index);
            if (stripBlocks.size() == (size_t) stripCapacity && !codeStrip (stripCapacity * blockSize))
                return false;
        }
    if (!codeStrip ((int) stripBlocks.size() * blockSize))
        return false;

    // The blocks cut short by the right and bottom edges are coded as the library codes them
    // there, from the edge's own pixels: the column of the last blocks on the right, as tall
    // as the page, then the row of the last blocks at the bottom.
    std::vector<const uint8_t*> rows;
    std::vector<size_t> starts;
    if (wholeAcross < across)
    {
        rows.resize ((size_t) height);
        for (int y = 0; y < height; ++y)
            rows[(size_t) y] = pixels.getLinePointer (y) + (size_t) wholeAcross * blockRowBytes;
        if (!runLibrary (rows.data(), width - wholeAcross * blockSize, height)
            || !splitBlocks (library->output, library->written, coded, starts)
            || starts.size() != (size_t) down + 1)
            return false;
        for (int by = 0; by < down; ++by)
            pieces[(size_t) by * (size_t) across + (size_t) wholeAcross] = {
                -1, starts[(size_t) by], starts[(size_t) by + 1] - starts[(size_t) by]
            };
    }
    if (wholeDown < down && wholeAcross > 0)
    {
        rows.resize ((size_t) (height - wholeDown * blockSize));
        for (size_t y = 0; y < rows.size(); ++y)
            rows[y] = pixels.getLinePointer (wholeDown * blockSize + (int) y);
        starts.clear();
        if (!runLibrary (rows.data(), wholeAcross * blockSize, (int) rows.size())
            || !splitBlocks (library->output, library->written, coded, starts)
            || starts.size() != (size_t) wholeAcross + 1)
            return false;
        for (int bx = 0; bx < wholeAcross; ++bx)
            pieces[(size_t) wholeDown * (size_t) across + (size_t) bx] = {
                -1, starts[(size_t) bx], starts[(size_t) bx + 1] - starts[(size_t) bx]
            };
    }

    // The page: a header of its size, then every block in order, a restart marker between two,
    // counting modulo 8.
    size_t scanStart = 0, heightAt = 0;
    if (header.empty() || !findScan (header.data(), header.size(), scanStart, heightAt))
        return false;
    size_t total = scanStart + 2;
    for (const auto& piece : pieces)
        total += 2 + (piece.plain >= 0 ? plainBlocks[(size_t) piece.plain].bytes.size() : piece.size);
    jpeg.resize (total);
    auto* out = jpeg.data();
    std::memcpy (out, header.data(), scanStart);
    out[heightAt] = (uint8_t) (height >> 8);
    out[heightAt + 1] = (uint8_t) (height & 0xFF);
    out[heightAt + 2] = (uint8_t) (width >> 8);
    out[heightAt + 3] = (uint8_t) (width & 0xFF);
    out += scanStart;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
        {
            *out++ = 0xFF;
            *out++ = (uint8_t) (0xD0 + ((i - 1) & 7));
        }
        const auto& piece = pieces[i];
        const auto* bytes =
            piece.plain >= 0 ? plainBlocks[(size_t) piece.plain].bytes.data() : coded.data() + piece.offset;
        const auto size = piece.plain >= 0 ? plainBlocks[(size_t) piece.plain].bytes.size() : piece.size;
        std::memcpy (out, bytes, size);
        out += size;
    }
    *out++ = 0xFF;
    *out++ = 0xD9;
    jpeg.resize ((size_t) (out - jpeg.data()));
    return true;
}
} // namespace mv::editor
