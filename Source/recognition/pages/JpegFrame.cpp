// JPEG through libjpeg. JUCE 7's own JPEG reader lets libjpeg carry on after a fatal error,
// so libjpeg is driven here with its errors jumping back out of each call. The frame size and
// the EXIF orientation come from our own header scan; a file whose decoder sees another size
// is refused. Photos are delivered upright.

#include "GreyPageBuilder.h"
#include "ImageFrameFormats.h"
#include "ImageHeaders.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

namespace mv::imageframes
{
namespace
{
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError (j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*> (info->err);
    errors->manager.format_message (info, errors->message);
    std::longjmp (errors->jump, 1);
}

void onMessage (j_common_ptr, int) {}

// Each libjpeg call sits alone behind its own jump point, so that a jump never crosses a C++
// object with a destructor.
bool readHeader (jpeg_decompress_struct& info, JpegErrors& errors)
{
    if (setjmp (errors.jump) != 0)
        return false;
    jpeg_read_header (&info, TRUE);
    return true;
}

bool startDecompress (jpeg_decompress_struct& info, JpegErrors& errors)
{
    if (setjmp (errors.jump) != 0)
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress (&info);
    return true;
}

bool readScanline (jpeg_decompress_struct& info, JpegErrors& errors, JSAMPROW row)
{
    if (setjmp (errors.jump) != 0)
        return false;
    return jpeg_read_scanlines (&info, &row, 1) == 1;
}

/** One decoded row as grey bytes. CMYK from Adobe files is stored inverted. */
void greyFromSamples (const jpeg_decompress_struct& info, const JSAMPLE* samples, std::uint8_t* grey,
                      size_t width)
{
    switch (info.out_color_space)
    {
        case JCS_GRAYSCALE:
            std::copy (samples, samples + width, grey);
            break;
        case JCS_CMYK:
            for (size_t x = 0; x < width; ++x, samples += 4)
            {
                int c = samples[0], m = samples[1], y = samples[2], k = samples[3];
                if (!info.saw_Adobe_marker)
                {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                grey[x] = greyFromStraight (c * k / 255, m * k / 255, y * k / 255, 255);
            }
            break;
        default:
            for (size_t x = 0; x < width; ++x, samples += 3)
                grey[x] = greyFromStraight (samples[0], samples[1], samples[2], 255);
            break;
    }
}

/** Where the upright pixel (x, y) lies in the stored picture of size w × h, for each EXIF
    orientation 1 to 8. */
size_t storedIndex (int orientation, size_t x, size_t y, size_t w, size_t h)
{
    switch (orientation)
    {
        case 2:
            return y * w + (w - 1 - x);
        case 3:
            return (h - 1 - y) * w + (w - 1 - x);
        case 4:
            return (h - 1 - y) * w + x;
        case 5:
            return x * w + y;
        case 6:
            return (h - 1 - x) * w + y;
        case 7:
            return (h - 1 - x) * w + (w - 1 - y);
        case 8:
            return x * w + (w - 1 - y);
        default:
            return y * w + x;
    }
}

struct Decompressor
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};

    Decompressor()
    {
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = onError;
        errors.manager.emit_message = onMessage;
        jpeg_create_decompress (&info);
    }

    ~Decompressor() { jpeg_destroy_decompress (&info); }
};
} // namespace

bool decodeJpegFrame (juce::InputStream& stream, FrameDelivery& frames)
{
    juce::MemoryBlock file;
    if (!readWholeStream (stream, file))
        return frames.fail ("JPEG: empty file");

    // A size that cannot be read is never decoded blind; the page source names the file.
    JpegHeader header;
    juce::MemoryInputStream headerStream (file, false);
    if (!readJpegHeader (headerStream, header))
        return false;

    const bool quarterTurn = header.orientation >= 5;
    const int uprightWidth = quarterTurn ? header.height : header.width;
    const int uprightHeight = quarterTurn ? header.width : header.height;
    if (!frames.acceptFrameCount (1) || !frames.acceptFrameSize (uprightWidth, uprightHeight))
        return frames.deliver ({}, 0, 1);
    if (frames.cancelled())
        return false;

    Decompressor jpeg;
    jpeg_mem_src (&jpeg.info, static_cast<const unsigned char*> (file.getData()),
                  (unsigned long) file.getSize());
    if (!readHeader (jpeg.info, jpeg.errors))
        return frames.fail ("JPEG: " + juce::String (jpeg.errors.message));
    if ((int) jpeg.info.image_width != header.width || (int) jpeg.info.image_height != header.height)
        return frames.deliver ({}, 0, 1);
    if (!startDecompress (jpeg.info, jpeg.errors))
        return frames.fail ("JPEG: " + juce::String (jpeg.errors.message));
    if ((int) jpeg.info.output_width != header.width || (int) jpeg.info.output_height != header.height)
        return frames.deliver ({}, 0, 1);

    const size_t w = (size_t) header.width, h = (size_t) header.height;
    std::vector<JSAMPLE> samples (w * (size_t) jpeg.info.output_components);
    GreyPageBuilder page (uprightWidth, uprightHeight, frames.options.maxSide);
    std::vector<std::uint8_t> grey (w);
    // A turned or mirrored photo is gathered whole, one byte per pixel, then read upright.
    std::vector<std::uint8_t> whole (header.orientation == 1 ? 0 : w * h);

    for (size_t y = 0; y < h; ++y)
    {
        if (!readScanline (jpeg.info, jpeg.errors, samples.data()))
            return frames.fail ("JPEG: " + juce::String (jpeg.errors.message));
        if (header.orientation == 1)
        {
            greyFromSamples (jpeg.info, samples.data(), grey.data(), w);
            page.addRow (grey.data());
        }
        else
        {
            greyFromSamples (jpeg.info, samples.data(), whole.data() + y * w, w);
        }
    }

    if (header.orientation != 1)
    {
        std::vector<std::uint8_t> row ((size_t) uprightWidth);
        for (size_t y = 0; y < (size_t) uprightHeight; ++y)
        {
            for (size_t x = 0; x < (size_t) uprightWidth; ++x)
                row[x] = whole[storedIndex (header.orientation, x, y, w, h)];
            page.addRow (row.data());
        }
    }
    return frames.deliver (page.finish(), 0, 1);
}
} // namespace mv::imageframes
