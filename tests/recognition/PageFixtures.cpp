/*
 * Turns small pictures and page descriptions into files of many formats, so that a reader can be
 * tried on input whose content is known exactly. markedPicture can go through an encoder and, once
 * decoded to grey elsewhere, showsMark tells whether the block came out where it was drawn.
 * storedForOrientation and withExifOrientation work as a pair: one turns the pixels, the other
 * adds the tag that tells a viewer to turn them back. GIF, BMP and PDF are assembled as byte
 * strings whose declared sizes and offsets must match what follows, while the other complete files
 * come from libraries. Nothing is kept between calls.
 */
#include "PageFixtures.h"

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdio>
#include <stdexcept>

// The HEVC encoder behind the HEIF fixtures, and ONNX Runtime behind the recognition model
// tests, each keep one allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\nleak:libonnxruntime.so.1\n"; }

namespace pagetest
{
// createTempFile only picks an unused name in the temporary directory; nothing exists on disk
// until createDirectory runs.
ScratchFolder::ScratchFolder()
    : folder (juce::File::createTempFile ("qp-pages"))
{
    folder.createDirectory();
}

// Paths handed out by file() lead nowhere once the ScratchFolder leaves scope, so it must outlive
// every use of them.
ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

juce::Image markedPicture (int width, int height)
{
    // The last argument leaves the pixels uncleared, so fillAll has to come before the block is
    // drawn.
    juce::Image picture (juce::Image::RGB, width, height, false);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // Integer division rounds down: a 100 by 100 picture gets a block 50 wide and 33 high. Sizes
    // under 2 by 3 would get no block.
    g.fillRect (0, 0, width / 2, height / 3);
    return picture;
}

int greyAt (const juce::Image& page, int x, int y)
{
    // Coordinates are not checked against the image here, so the caller must stay inside it.
    const juce::Image::BitmapData data (page, juce::Image::BitmapData::readOnly);
    return *data.getPixelPointer (x, y);
}

bool showsMark (const juce::Image& page)
{
    // greyAt takes the first byte of a pixel, which is a grey level only in a single-channel
    // image, so other formats are refused before sampling.
    if (!page.isValid() || page.getFormat() != juce::Image::SingleChannel)
        return false;
    const int w = page.getWidth(), h = page.getHeight();
    // For 120 by 90 the block covers 60 by 30, and the samples are (30, 15) inside it, then (90,
    // 15), (30, 60) and (90, 75) outside. The limits 64 and 192 leave room for the slight level
    // changes of lossy formats.
    return greyAt (page, w / 4, h / 6) < 64 && greyAt (page, 3 * w / 4, h / 6) > 192
           && greyAt (page, w / 4, 2 * h / 3) > 192 && greyAt (page, 3 * w / 4, 5 * h / 6) > 192;
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    // An older file goes first, so a failed write cannot leave earlier bytes to be read as the new
    // fixture.
    file.deleteFile();
    if (!file.replaceWithData (bytes.data(), bytes.size()))
        throw std::runtime_error ("cannot write fixture");
}

juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock jpegBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    // JPEG is lossy, so decoded levels come back near the drawn ones, not equal; showsMark's
    // margins absorb that.
    format.setQuality (0.95f);
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Places a new segment between the JPEG's first two bytes and the rest. The pixels are untouched:
// only the tag changes, so a matching turned picture has to come from storedForOrientation.
juce::MemoryBlock withExifOrientation (const juce::MemoryBlock& jpeg, int orientation, bool bigEndian)
{
    // Six bytes of EXIF name, an 8-byte TIFF header (byte order, 42, directory at offset 8), then
    // a directory with one entry: tag 0x0112, type 3 (16-bit), count 1, the value. Four zero bytes
    // say no directory follows.
    const juce::uint8 little[] = { 'E', 'x',  'i',  'f', 0,
                                   0,   'I',  'I',  42,  0,
                                   8,   0,    0,    0,   1,
                                   0,   0x12, 0x01, 3,   0,
                                   1,   0,    0,    0,   (juce::uint8) orientation,
                                   0,   0,    0,    0,   0,
                                   0,   0 };
    // The same fields with the high byte first, so the orientation sits in the second byte of its
    // value instead of the first.
    const juce::uint8 big[] = {
        'E', 'x', 'i', 'f',  0,    0, 'M', 'M', 0, 42, 0, 0, 0,
        8,   0,   1,   0x01, 0x12, 0, 3,   0,   0, 0,  1, 0, (juce::uint8) orientation,
        0,   0,   0,   0,    0,    0
    };
    const auto* exif = bigEndian ? big : little;
    // Both arrays hold 32 bytes, which is why the size of one serves for either; a byte added to
    // one must be added to the other. The segment length counts its own two bytes but not the
    // marker: 32 + 2 = 34, written 0x00 0x22.
    const int length = (int) sizeof (little) + 2;

    juce::MemoryOutputStream out;
    out.write (jpeg.getData(), 2);
    // JPEG lengths are big-endian whatever byte order the EXIF data uses.
    const juce::uint8 marker[] = { 0xFF, 0xE1, (juce::uint8) (length >> 8), (juce::uint8) (length & 0xFF) };
    out.write (marker, 4);
    out.write (exif, sizeof (little));
    out.write (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getSize() - 2);
    return out.getMemoryBlock();
}

// Walks the upright picture and sends each pixel to its stored place, the inverse of what a viewer
// does. Orientation 1, or a value outside 2 to 8, gives a plain copy.
juce::Image storedForOrientation (const juce::Image& upright, int orientation)
{
    const int w = upright.getWidth(), h = upright.getHeight();
    // Orientations 5 to 8 swap the axes, so the stored picture is h wide and w high.
    const bool quarterTurn = orientation >= 5;
    juce::Image stored (juce::Image::RGB, quarterTurn ? h : w, quarterTurn ? w : h, false);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // Where the upright pixel goes when the picture is stored turned or mirrored.
            juce::Point<int> to;
            switch (orientation)
            {
                case 2:
                    to = { w - 1 - x, y };
                    break; // mirrored left to right
                case 3:
                    to = { w - 1 - x, h - 1 - y };
                    break; // half turn
                case 4:
                    to = { x, h - 1 - y };
                    break; // mirrored top to bottom
                case 5:
                    to = { y, x };
                    break; // transposed
                case 6:
                    // With a 4 by 3 picture, the upright top right pixel (3, 0) lands at (0, 0) of
                    // a 3 by 4 one; a quarter turn clockwise brings it back to the top right.
                    to = { y, w - 1 - x };
                    break; // stored a quarter turn anticlockwise
                case 7:
                    to = { h - 1 - y, w - 1 - x };
                    break; // transversed
                case 8:
                    to = { h - 1 - y, x };
                    break; // stored a quarter turn clockwise
                default:
                    to = { x, y };
                    break;
            }
            stored.setPixelAt (to.x, to.y, upright.getPixelAt (x, y));
        }
    }
    return stored;
}

// Needs memory for one row of samples only, whatever the height. Only the low byte of `value` is
// used, so it should lie within 0 to 255.
void writeFlatGreyPng (const juce::File& file, int width, int height, int value)
{
    FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        throw std::runtime_error ("cannot write fixture");
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    png_init_io (png, out);
    // The lowest compression level above none: identical rows shrink well even so, and large sizes
    // stay quick to write.
    png_set_compression_level (png, 1);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8, PNG_COLOR_TYPE_GRAY,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    // One row serves for the whole picture since all its pixels are the same.
    std::vector<png_byte> row ((size_t) width, (png_byte) value);
    for (int y = 0; y < height; ++y)
        png_write_row (png, row.data());
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    std::fclose (out);
}

std::string pngHeaderOnly (juce::uint32 width, juce::uint32 height)
{
    // The explicit length 16 is needed because the text contains zero bytes, where a plain C
    // string would end. It covers the 8-byte signature, the chunk length 13 and the chunk name.
    std::string b ("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG numbers are big-endian: a width of 100000 (0x000186A0) becomes 00 01 86 A0. Two sizes of
    // 4 bytes bring the total to 24, short of the 13 data bytes the chunk announces.
    for (auto v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            b += (char) ((v >> shift) & 0xFF);
    return b;
}

namespace
{
// Low byte first, as GIF and BMP need: 300 (0x012C) becomes 2C 01. Bits above the sixteenth are
// dropped.
void put16 (std::string& b, int v)
{
    b += (char) (v & 0xFF);
    b += (char) ((v >> 8) & 0xFF);
}

void put32 (std::string& b, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b += (char) ((v >> (8 * i)) & 0xFF);
}

// The weights add up to 1, so the result stays within 0 to 255: white gives 255 and pure red 76.
int lumaOf (const juce::Image& picture, int x, int y)
{
    const auto c = picture.getPixelAt (x, y);
    return juce::roundToInt (0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue());
}
} // namespace

std::string gifBytes (const juce::Image& picture, int screenWidth, int screenHeight, bool interlaced)
{
    const int w = picture.getWidth(), h = picture.getHeight();
    std::string b = "GIF89a";
    put16 (b, screenWidth > 0 ? screenWidth : w);
    put16 (b, screenHeight > 0 ? screenHeight : h);
    // The high bit announces the table and the low three bits, 7, give its size as 2 to the power
    // 7 + 1.
    b += (char) 0xF7; // global colour table of 256 entries
    b += '\0';
    b += '\0';
    // Entry i is the grey (i, i, i), so a pixel's luma can serve directly as its colour index.
    for (int i = 0; i < 256; ++i)
        b.append (3, (char) i);

    b += ',';
    // The frame sits at (0, 0) with the picture's own size even when the logical screen is
    // overridden, so the two can differ.
    put16 (b, 0);
    put16 (b, 0);
    put16 (b, w);
    put16 (b, h);
    b += (char) (interlaced ? 0x40 : 0);
    b += (char) 8; // minimum code size

    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from
    // 2, every 2nd from 1.
    std::vector<int> rows;
    // For 10 rows the passes give 0 8, 4, 2 6, then 1 3 5 7 9: each row once.
    for (const auto& pass : { std::pair{ 0, 8 }, std::pair{ 4, 8 }, std::pair{ 2, 4 }, std::pair{ 1, 2 } })
        for (int y = pass.first; y < h; y += pass.second)
            rows.push_back (y);
    // The list already has h entries, so they can be overwritten in place with the natural order.
    if (!interlaced)
        for (int y = 0; y < h; ++y)
            rows[(size_t) y] = y;

    // Every pixel as a literal 9-bit code, the table cleared before codes would widen.
    std::string codes;
    juce::uint32 bits = 0;
    int bitCount = 0;
    auto emit = [&] (int code)
    {
        // Codes are packed from the lowest bit up, and bits that do not fill a byte wait for the
        // next code. Code 256 first gives byte 0x00 and leaves a 1; code 255 after it gives 0xFF.
        // At most 7 + 9 bits are pending, well within 32.
        bits |= (juce::uint32) code << bitCount;
        bitCount += 9;
        while (bitCount >= 8)
        {
            codes += (char) (bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    emit (256);
    for (int y : rows)
        for (int x = 0; x < w; ++x)
        {
            // A decoder adds a table entry for each code after the first since a clear. With 249
            // pixels between clears it adds 248, numbers 258 to 505, so it never reaches 512,
            // where codes would become 10 bits wide.
            if (++sinceClear == 250)
            {
                emit (256);
                sinceClear = 1;
            }
            emit (lumaOf (picture, x, y));
        }
    // 257 ends the data; its last bits may fill only part of a byte, which is flushed below.
    emit (257);
    if (bitCount > 0)
        codes += (char) (bits & 0xFF);

    // GIF data travels in blocks with a one-byte length, hence at most 255 bytes each; the zero
    // byte after the loop ends the list.
    for (size_t at = 0; at < codes.size(); at += 255)
    {
        const auto n = std::min<size_t> (255, codes.size() - at);
        b += (char) n;
        b.append (codes, at, n);
    }
    b += '\0';
    b += ';';
    return b;
}

// `bitsPerPixel` must be 1, 8, 24 or 32: any other value would fall into the four-byte pixel case
// below with a stride not sized for it.
std::string bmpBytes (const juce::Image& picture, int bitsPerPixel, bool topDown)
{
    const int w = picture.getWidth(), h = picture.getHeight();
    const int infoSize = bitsPerPixel == 32 ? 108 : 40;
    const int paletteEntries = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    // Rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes at 24 bits, stored as 32,
    // and 2 bytes at 1 bit, stored as 4.
    const int stride = ((w * bitsPerPixel + 31) / 32) * 4;
    // Where the pixels begin, after the 14-byte file header, the info header and the palette: 14 +
    // 40 + 1024 = 1078 for 8 bits. Whatever is written before the rows must add up to this.
    const int offset = 14 + infoSize + 4 * paletteEntries;

    std::string b = "BM";
    put32 (b, (juce::uint32) (offset + stride * h));
    put32 (b, 0);
    put32 (b, (juce::uint32) offset);
    put32 (b, (juce::uint32) infoSize);
    put32 (b, (juce::uint32) w);
    // A negative height marks rows stored top to bottom; the cast keeps its two's complement bits,
    // so -60 is written as 0xFFFFFFC4.
    put32 (b, (juce::uint32) (topDown ? -h : h));
    put16 (b, 1);
    put16 (b, bitsPerPixel);
    // 3 announces bit fields, whose masks follow in the longer header; 0 means plain uncompressed
    // pixels.
    put32 (b, bitsPerPixel == 32 ? 3u : 0u);
    put32 (b, (juce::uint32) (stride * h));
    put32 (b, 2835);
    put32 (b, 2835);
    put32 (b, 0);
    put32 (b, 0);
    if (infoSize == 108)
    {
        // Red, green, blue and alpha masks, matching the blue, green, red, alpha byte order of the
        // 32-bit rows. They end at byte 56 of the info header, and zeros fill it up to 108.
        for (juce::uint32 mask : { 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u })
            put32 (b, mask);
        b.append (108 - 56, '\0');
    }
    for (int i = 0; i < paletteEntries; ++i)
    {
        // The two-entry palette is black and white; the 256-entry one maps each index to the same
        // grey.
        const int v = paletteEntries == 2 ? i * 255 : i;
        b.append (3, (char) v);
        b += '\0';
    }

    for (int row = 0; row < h; ++row)
    {
        const int y = topDown ? row : h - 1 - row;
        std::string line ((size_t) stride, '\0');
        for (int x = 0; x < w; ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            const int v = lumaOf (picture, x, y);
            switch (bitsPerPixel)
            {
                case 1:
                    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Dark
                    // pixels keep the zero the row was filled with.
                    if (v >= 128)
                        line[(size_t) (x / 8)] = (char) (line[(size_t) (x / 8)] | (0x80 >> (x % 8)));
                    break;
                case 8:
                    line[(size_t) x] = (char) v;
                    break;
                case 24:
                    line[(size_t) (3 * x)] = (char) c.getBlue();
                    line[(size_t) (3 * x + 1)] = (char) c.getGreen();
                    line[(size_t) (3 * x + 2)] = (char) c.getRed();
                    break;
                default:
                    line[(size_t) (4 * x)] = (char) c.getBlue();
                    line[(size_t) (4 * x + 1)] = (char) c.getGreen();
                    line[(size_t) (4 * x + 2)] = (char) c.getRed();
                    line[(size_t) (4 * x + 3)] = (char) 0xFF;
                    break;
            }
        }
        b += line;
    }
    return b;
}

namespace
{
// Four bytes per pixel with no padding between rows, so channel c of (x, y) is at 4 * (y * w + x)
// + c. Reading through getPixelAt keeps this order independent of how JUCE lays out pixels.
std::vector<juce::uint8> rgbaOf (const juce::Image& picture)
{
    std::vector<juce::uint8> rgba ((size_t) picture.getWidth() * (size_t) picture.getHeight() * 4);
    size_t i = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto c = picture.getPixelAt (x, y);
            rgba[i++] = c.getRed();
            rgba[i++] = c.getGreen();
            rgba[i++] = c.getBlue();
            rgba[i++] = c.getAlpha();
        }
    return rgba;
}
} // namespace

void writeTiff (const juce::File& file, const juce::Image& picture, int pages)
{
    TIFF* tif = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
    if (tif == nullptr)
        throw std::runtime_error ("cannot write fixture");
    const auto rgba = rgbaOf (picture);
    const int w = picture.getWidth(), h = picture.getHeight();
    std::vector<juce::uint8> row ((size_t) w * 3);
    for (int page = 0; page < pages; ++page)
    {
        // Tags belong to one directory, so they are set again for each page, before its first row
        // is written.
        TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, (juce::uint32) w);
        TIFFSetField (tif, TIFFTAG_IMAGELENGTH, (juce::uint32) h);
        TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField (tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, 16);
        TIFFSetField (tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        for (int y = 0; y < h; ++y)
        {
            // Drops the alpha byte: three samples are kept out of every four.
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    row[(size_t) (3 * x + c)] = rgba[(size_t) (4 * (y * w + x) + c)];
            TIFFWriteScanline (tif, row.data(), (juce::uint32) y, 0);
        }
        // Closes the current page and starts an empty one for the next turn of the loop.
        TIFFWriteDirectory (tif);
    }
    TIFFClose (tif);
}

void writeWebp (const juce::File& file, const juce::Image& picture)
{
    const auto rgba = rgbaOf (picture);
    uint8_t* encoded = nullptr;
    // Lossless, so opaque pixels decode to exactly the drawn values. The buffer is allocated by
    // the library and has to go back through WebPFree.
    const auto size = WebPEncodeLosslessRGBA (rgba.data(), picture.getWidth(), picture.getHeight(),
                                              picture.getWidth() * 4, &encoded);
    if (size == 0)
        throw std::runtime_error ("cannot encode WebP fixture");
    file.replaceWithData (encoded, size);
    WebPFree (encoded);
}

void writeHeif (const juce::File& file, const juce::Image& picture)
{
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    const int w = picture.getWidth(), h = picture.getHeight();
    heif_image_create (w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane (image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    auto* plane = heif_image_get_plane (image, heif_channel_interleaved, &stride);
    const auto rgba = rgbaOf (picture);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                plane[y * stride + 3 * x + c] = rgba[(size_t) (4 * (y * w + x) + c)];

    heif_encoder* encoder = nullptr;
    auto error = heif_context_get_encoder_for_format (context, heif_compression_HEVC, &encoder);
    if (error.code != heif_error_Ok)
        throw std::runtime_error ("no HEVC encoder");
    heif_encoder_set_lossy_quality (encoder, 90);
    // The encoded picture is stored in the context, so the encoder can be released before the file
    // is written. A failed encode skips the write, and its error is thrown after the releases.
    error = heif_context_encode_image (context, image, encoder, nullptr, nullptr);
    heif_encoder_release (encoder);
    if (error.code == heif_error_Ok)
        error = heif_context_write_to_file (context, file.getFullPathName().toRawUTF8());
    heif_image_release (image);
    heif_context_free (context);
    if (error.code != heif_error_Ok)
        throw std::runtime_error (error.message);
}

// Object numbers are positions in `objects` plus one: 1 is the catalog, 2 the page tree, then page
// i takes 3 + 2i and its content 4 + 2i. Two pages give kids 3 and 5 with contents 4 and 6, so the
// order of the pushes must not change.
std::string pdfBytes (const std::vector<PdfPage>& pages)
{
    std::vector<std::string> objects;
    juce::String kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids << juce::String (3 + 2 * (int) i) << " 0 R ";
    objects.push_back ("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back ("<< /Type /Pages /Kids [" + kids.trim().toStdString() + "] /Count "
                       + std::to_string (pages.size()) + " >>");
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const auto& page = pages[i];
        objects.push_back (
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + juce::String (page.width, 2).toStdString() + " "
            + juce::String (page.height, 2).toStdString() + "] /Rotate " + std::to_string (page.rotate)
            + " /Resources << >> /Contents " + std::to_string (4 + 2 * i) + " 0 R >>");
        // The length counts the operators alone, not the line breaks placed around them.
        objects.push_back ("<< /Length " + std::to_string (page.content.size()) + " >>\nstream\n"
                           + page.content + "\nendstream");
    }

    // Four bytes above 127 in a comment line mark the file as binary for tools that would
    // otherwise treat it as text.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Taken before the object is appended, so it points at the object's number; the first is
        // always at 15, the size of the two header lines.
        offsets.push_back (pdf.size());
        pdf += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    // Object 0 is the head of the free list, which is why the counts here and in the trailer are
    // one more than the objects written.
    pdf += "xref\n0 " + std::to_string (objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets)
    {
        char line[24];
        // Each entry must be exactly 20 bytes, line end included, since readers find one by
        // multiplication; the space before the newline makes up the count.
        std::snprintf (line, sizeof (line), "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string (objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string (xref) + "\n%%EOF\n";
    return pdf;
}

std::string staffLines()
{
    std::string content = "0 0 0 RG 1 w\n";
    // Lines lie 8 points apart, at 700, 692, 684, 676 and 668, and run from x = 60 to 535.
    for (int i = 0; i < 5; ++i)
        content += "60 " + std::to_string (700 - 8 * i) + " m 535 " + std::to_string (700 - 8 * i) + " l S\n";
    return content;
}

// Runs the external qpdf program, with the user password first, the owner password second and a
// 256-bit key. A failed start, a missing output file or a nonzero exit code all answer false.
bool encryptPdf (const juce::File& in, const juce::File& out)
{
    juce::ChildProcess qpdf;
    if (!qpdf.start (juce::StringArray{ "qpdf", "--encrypt", "secret", "owner", "256", "--",
                                        in.getFullPathName(), out.getFullPathName() }))
        return false;
    qpdf.waitForProcessToFinish (30000);
    return out.existsAsFile() && qpdf.getExitCode() == 0;
}
} // namespace pagetest
