// PNG through libpng. JUCE 7's own PNG reader returns from its error handler into libpng,
// which then crashes on a damaged file, so libpng is driven here with its errors jumping back
// out of each call. Rows are read one at a time (interlaced files need the whole picture).

#include "GreyPageBuilder.h"
#include "ImageFrameFormats.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <limits>
#include <vector>

namespace mv::imageframes
{
namespace
{
struct PngSource
{
    juce::InputStream* stream = nullptr;
    char message[200] = {};
};

void readData (png_structp png, png_bytep data, png_size_t length)
{
    auto& source = *static_cast<PngSource*> (png_get_io_ptr (png));
    if (length > (png_size_t) std::numeric_limits<int>::max()
        || source.stream->read (data, (int) length) != (int) length)
        png_error (png, "file cut short");
}

void onError (png_structp png, png_const_charp message)
{
    auto& source = *static_cast<PngSource*> (png_get_error_ptr (png));
    std::snprintf (source.message, sizeof (source.message), "%s", message != nullptr ? message : "");
    png_longjmp (png, 1);
}

void onWarning (png_structp, png_const_charp) {}

// Each libpng call sits alone behind its own jump point, so that a jump never crosses a C++
// object with a destructor.
bool readInfo (png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, int& passes)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;
    png_read_info (png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Every kind of PNG becomes 8-bit RGBA with straight alpha.
    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xFF, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling (png);
    png_read_update_info (png, info);
    return png_get_rowbytes (png, info) == (png_size_t) width * 4;
}

bool readRow (png_structp png, png_bytep row)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;
    png_read_row (png, row, nullptr);
    return true;
}

struct PngReader
{
    PngSource source;
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit PngReader (juce::InputStream& stream)
    {
        source.stream = &stream;
        png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
        if (png != nullptr)
            info = png_create_info_struct (png);
        if (info != nullptr)
            png_set_read_fn (png, &source, readData);
    }

    ~PngReader() { png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr); }
};

void greyFromRgba (const std::uint8_t* rgba, std::uint8_t* grey, size_t width)
{
    for (size_t x = 0; x < width; ++x, rgba += 4)
        grey[x] = greyFromStraight (rgba[0], rgba[1], rgba[2], rgba[3]);
}
} // namespace

bool decodePngFrame (juce::InputStream& stream, FrameDelivery& frames)
{
    PngReader reader (stream);
    if (reader.info == nullptr)
        return frames.fail ("PNG: out of memory");

    png_uint_32 width = 0, height = 0;
    int passes = 1;
    if (!readInfo (reader.png, reader.info, width, height, passes))
        return frames.fail ("PNG: " + juce::String (reader.source.message));
    if (!frames.acceptFrameCount (1) || !frames.acceptFrameSize (width, height))
        return frames.deliver ({}, 0, 1);
    if (frames.cancelled())
        return false;

    const size_t w = width, h = height;
    GreyPageBuilder page ((int) w, (int) h, frames.options.maxSide);
    std::vector<std::uint8_t> grey (w);

    if (passes <= 1)
    {
        std::vector<std::uint8_t> rgba (w * 4);
        for (size_t y = 0; y < h; ++y)
        {
            if (!readRow (reader.png, rgba.data()))
                return frames.fail ("PNG: " + juce::String (reader.source.message));
            greyFromRgba (rgba.data(), grey.data(), w);
            page.addRow (grey.data());
        }
    }
    else
    {
        // Each pass fills in more pixels of every row, so the whole picture is kept.
        std::vector<std::uint8_t> rgba (w * 4 * h);
        for (int pass = 0; pass < passes; ++pass)
            for (size_t y = 0; y < h; ++y)
                if (!readRow (reader.png, rgba.data() + y * w * 4))
                    return frames.fail ("PNG: " + juce::String (reader.source.message));
        for (size_t y = 0; y < h; ++y)
        {
            greyFromRgba (rgba.data() + y * w * 4, grey.data(), w);
            page.addRow (grey.data());
        }
    }
    return frames.deliver (page.finish(), 0, 1);
}
} // namespace mv::imageframes
