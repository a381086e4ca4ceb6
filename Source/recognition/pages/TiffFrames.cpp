// TIFF through libtiff, each directory a page. libtiff reads through the stream given to it
// (no file mapping), reports its errors to this call only, and hands rows over in strips, so a
// large scan is reduced while it is read.

#include "GreyPageBuilder.h"
#include "ImageFrameFormats.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace mv::imageframes
{
namespace
{
// Fills the buffer for libtiff, which asks with a 64-bit size while juce::InputStream::read takes
// an int, so large requests go out in pieces of at most 1 GiB. A piece may come back shorter than
// asked, hence the loop; at the end of the stream or on an error the bytes gathered so far are
// returned, and the short count tells libtiff that data is missing.
tmsize_t readProc (thandle_t handle, void* buffer, tmsize_t size)
{
    auto& stream = *static_cast<juce::InputStream*> (handle);
    tmsize_t done = 0;
    while (done < size)
    {
        const int chunk = (int) std::min<tmsize_t> (size - done, 1 << 30);
        const int got = stream.read (static_cast<char*> (buffer) + done, chunk);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

tmsize_t writeProc (thandle_t, void*, tmsize_t) { return 0; }

// Resolves the target from the start, the current position or the end, and answers libtiff's
// failure value, (toff_t) -1, when it can't be reached.
toff_t seekProc (thandle_t handle, toff_t offset, int whence)
{
    auto& stream = *static_cast<juce::InputStream*> (handle);
    juce::int64 base = 0;
    if (whence == SEEK_CUR)
        base = stream.getPosition();
    else if (whence == SEEK_END)
        base = stream.getTotalLength();

    // Compared by subtraction before anything is added, so the signed sum below cannot overflow.
    if (offset > (toff_t) std::numeric_limits<juce::int64>::max() - (toff_t) std::max<juce::int64> (base, 0))
        return (toff_t) -1;
    const auto target = base + (juce::int64) offset;
    if (target < 0 || !stream.setPosition (target))
        return (toff_t) -1;
    return (toff_t) target;
}

// The stream belongs to the caller of decodeTiffFrames, so closing the TIFF leaves it open.
int closeProc (thandle_t) { return 0; }

// JUCE gives a negative length when it is unknown; cast straight to the unsigned toff_t it would
// look enormous, so it becomes 0.
toff_t sizeProc (thandle_t handle)
{
    return (toff_t) std::max<juce::int64> (0, static_cast<juce::InputStream*> (handle)->getTotalLength());
}

int mapProc (thandle_t, void**, toff_t*) { return 0; }
void unmapProc (thandle_t, void*, toff_t) {}

int errorHandler (TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    auto& message = *static_cast<juce::String*> (userData);
    // Only the first error is kept, since later ones often just follow from it.
    if (message.isEmpty())
    {
        char text[512];
        std::vsnprintf (text, sizeof (text), format, args);
        message = juce::String (module != nullptr ? module : "TIFF") + ": " + juce::String::fromUTF8 (text);
    }
    return 1; // handled: nothing reaches the process-wide handler
}

int warningHandler (TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser
{
    void operator() (TIFF* tif) const { TIFFClose (tif); }
};

/** The directory's rows in blocks that follow its strips or tiles, so no strip is decoded
    twice, and all at once for a picture stored in another orientation. */
juce::Image readDirectory (TIFF* tif, int width, int height, int maxSide, juce::String& message)
{
    // libtiff expects room for 1024 characters here.
    char why[1024] = {};
    if (!TIFFRGBAImageOK (tif, why))
    {
        message = juce::String::fromUTF8 (why);
        return {};
    }

    // JPEG data stored as YCbCr is converted to RGB by the codec. This is set before
    // TIFFRGBAImageBegin, which chooses its conversion from the directory's state.
    std::uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISBLACK;
    TIFFGetFieldDefaulted (tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted (tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField (tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);

    TIFFRGBAImage image{};
    // The 1 makes libtiff stop at the first decoding error instead of carrying on with damaged
    // pixels.
    if (!TIFFRGBAImageBegin (&image, tif, 1, why))
    {
        message = juce::String::fromUTF8 (why);
        return {};
    }

    std::uint32_t blockRows = (std::uint32_t) height;
    if (image.orientation == ORIENTATION_TOPLEFT)
    {
        std::uint32_t unit = 0;
        if (TIFFIsTiled (tif))
            TIFFGetField (tif, TIFFTAG_TILELENGTH, &unit);
        else
            TIFFGetFieldDefaulted (tif, TIFFTAG_ROWSPERSTRIP, &unit);
        // Brings a missing tag (0) up to 1, and the "whole image in one strip" default, a huge
        // number, down to the height.
        unit = std::clamp<std::uint32_t> (unit, 1, (std::uint32_t) height);
        // The smallest multiple of the unit reaching 64 rows, capped at the height: strips of 16
        // rows give 64, of 50 give 100, of 200 give 200.
        blockRows = std::min<std::uint32_t> ((std::uint32_t) height, ((64 + unit - 1) / unit) * unit);
    }
    // Set after TIFFRGBAImageBegin, which resets it to bottom-left; rows must reach the page
    // builder top first.
    image.req_orientation = ORIENTATION_TOPLEFT;

    GreyPageBuilder page (width, height, maxSide);
    std::vector<std::uint32_t> raster ((size_t) width * blockRows);
    std::vector<std::uint8_t> row ((size_t) width);
    bool ok = true;
    for (std::uint32_t top = 0; ok && top < (std::uint32_t) height; top += blockRows)
    {
        // The last block may be shorter: 250 rows in blocks of 100 are read as 100, 100 and 50.
        const auto rows = std::min (blockRows, (std::uint32_t) height - top);
        image.row_offset = (int) top;
        ok = TIFFRGBAImageGet (&image, raster.data(), (std::uint32_t) width, rows) != 0;
        for (std::uint32_t y = 0; ok && y < rows; ++y)
        {
            const auto* pixels = raster.data() + (size_t) y * (size_t) width;
            for (int x = 0; x < width; ++x)
            {
                const auto p = pixels[x]; // premultiplied: libtiff associates any alpha
                row[(size_t) x] = greyFromPremultiplied ((int) TIFFGetR (p), (int) TIFFGetG (p),
                                                         (int) TIFFGetB (p), (int) TIFFGetA (p));
            }
            page.addRow (row.data());
        }
    }
    // Reached after a failed read too, because the loops end through `ok` rather than returning,
    // so libtiff's buffers are always released.
    TIFFRGBAImageEnd (&image);

    if (!ok && message.isEmpty())
        message = "TIFF: unreadable pixel data";
    return ok ? page.finish() : juce::Image();
}
} // namespace

bool decodeTiffFrames (juce::InputStream& stream, FrameDelivery& frames)
{
    // Declared before the TIFF handle, so it outlives it: the error handler may still write here
    // while the file is being closed.
    juce::String message;
    std::unique_ptr<TIFFOpenOptions, decltype (&TIFFOpenOptionsFree)> openOptions (TIFFOpenOptionsAlloc(),
                                                                                   &TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR (openOptions.get(), errorHandler, &message);
    TIFFOpenOptionsSetWarningHandlerExtR (openOptions.get(), warningHandler, nullptr);

    // "r" opens for reading and "m" turns off memory mapping, so the data comes through readProc.
    std::unique_ptr<TIFF, TiffCloser> tif (TIFFClientOpenExt ("image", "rm", &stream, readProc, writeProc,
                                                              seekProc, closeProc, sizeProc, mapProc,
                                                              unmapProc, openOptions.get()));
    if (tif == nullptr)
        return frames.fail (message);

    const int count = (int) TIFFNumberOfDirectories (tif.get());
    if (!frames.acceptFrameCount (count))
        return false;

    for (int i = 0; i < count; ++i)
    {
        if (frames.cancelled())
            return false;
        // Opening the file has already loaded the first directory, so only later pages need to
        // advance.
        if (i > 0 && !TIFFReadDirectory (tif.get()))
            return frames.fail (message);

        // Kept as unsigned 32-bit values until acceptFrameSize has agreed to them; only then are
        // they narrowed to int.
        std::uint32_t width = 0, height = 0;
        if (!TIFFGetField (tif.get(), TIFFTAG_IMAGEWIDTH, &width)
            || !TIFFGetField (tif.get(), TIFFTAG_IMAGELENGTH, &height))
            return frames.fail (message.isNotEmpty() ? message : juce::String ("TIFF: no image size"));
        if (!frames.acceptFrameSize (width, height))
            return frames.deliver ({}, i, count);

        const auto page =
            readDirectory (tif.get(), (int) width, (int) height, frames.options.maxSide, message);
        if (!page.isValid())
            return frames.fail (message);
        if (!frames.deliver (page, i, count))
            return false;
    }
    return count > 0;
}
} // namespace mv::imageframes
