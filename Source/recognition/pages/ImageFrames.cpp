/*
 * Picks a decoder from the first bytes of a stream and supplies the checks and result handling the
 * decoders share. decodeImageFrames opens a file and passes it to decodeImageStreamFrames, which
 * reads the head, rewinds and bundles the caller's callback, limits and outputs in a
 * FrameDelivery. The decoder calls back into that struct to check sizes, report failures and
 * deliver pages. error and recognised are references to the caller's variables, so a refusal noted
 * by an accept method is still there when deliver receives an invalid page.
 */
#include "ImageFrames.h"

#include "ImageFrameFormats.h"
#include "i18n/Translation.h"

#include <libheif/heif.h>

#include <limits>

namespace mv
{
namespace imageframes
{
bool FrameDelivery::acceptFrameCount (int count)
{
    if (count <= options.maxPages)
        return true;
    error = i18n::translateWithArgs ("Image trop longue : %1 pages (%2 au plus).",
                                     { juce::String (count), juce::String (options.maxPages) });
    recognised = true;
    return false;
}

bool FrameDelivery::acceptFrameSize (juce::int64 width, juce::int64 height)
{
    if (width < 1 || height < 1)
        return false;
    if (width * height > options.maxPixels)
    {
        // The limit is shown in whole megapixels, rounded down: 2500000 pixels reads as 2.
        error = i18n::translateWithArgs (
            "Image trop grande : %1 × %2 pixels (%3 mégapixels au plus).",
            { juce::String (width), juce::String (height), juce::String (options.maxPixels / 1000000) });
        recognised = true;
        return false;
    }
    // A limit raised past what a JUCE image can address is still refused, without a message.
    return width <= std::numeric_limits<int>::max() / 4 && height <= std::numeric_limits<int>::max() / 4;
}

bool FrameDelivery::fail (const juce::String& decoderText)
{
    // The result is always false, so a decoder can record the failure and leave in one return
    // statement.
    error = i18n::translateWithArgs ("Image illisible (%1)", { decoderText });
    recognised = false;
    return false;
}

bool FrameDelivery::deliver (const juce::Image& page, int index, int count)
{
    if (!page.isValid())
    {
        // A size refused for too many pixels has set error, so recognised stays true. A size below
        // 1 × 1 sets no text, so with error empty the file ends unrecognised.
        recognised = error.isNotEmpty();
        return false;
    }
    return onPage == nullptr || onPage (page, index, count);
}

bool readWholeStream (juce::InputStream& stream, juce::MemoryBlock& data)
{
    data.reset();
    juce::MemoryOutputStream out (data, false);
    // A stream of unknown length reports a negative count; preallocation is then skipped and the
    // block grows as data arrives.
    const auto remaining = stream.getNumBytesRemaining();
    if (remaining > 0)
        out.preallocate ((size_t) remaining);
    out.writeFromInputStream (stream, -1);
    // Flushing trims the block to the bytes written. Without it the size test below could count
    // preallocated space that was never filled.
    out.flush();
    return data.getSize() > 0;
}

namespace
{
enum class Format
{
    unknown,
    png,
    jpeg,
    gif,
    tiff,
    webp,
    heif,
    bmp
};

Format formatOf (const juce::uint8* b, int size)
{
    auto starts = [&] (const char* signature, int at = 0)
    {
        // strlen stops at a zero byte, so this helper suits only signatures without one. The TIFF
        // marks contain zeros and are compared byte by byte below.
        const int length = (int) std::strlen (signature);
        return size >= at + length && std::memcmp (b + at, signature, (size_t) length) == 0;
    };

    if (starts ("\x89PNG"))
        return Format::png;
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xD8)
        return Format::jpeg;
    if (starts ("GIF"))
        return Format::gif;
    if (starts ("BM"))
        return Format::bmp;
    // II marks little-endian and MM big-endian files, so the number 42, or 43 for BigTIFF, has its
    // zero byte on opposite sides.
    if (size >= 4
        && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0)
            || (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43))))
        return Format::tiff;
    // RIFF is a container shared with other formats such as WAV, so the type after the four-byte
    // length must match too.
    if (starts ("RIFF") && starts ("WEBP", 8))
        return Format::webp;
    // Only a file libheif says it supports counts as HEIF; its other answers, such as "maybe",
    // fall through to unknown.
    if (size >= 12 && heif_check_filetype (b, size) == heif_filetype_yes_supported)
        return Format::heif;
    return Format::unknown;
}
} // namespace
} // namespace imageframes

bool decodeImageStreamFrames (juce::InputStream& stream, const PageCallback& onPage, juce::String& error,
                              const PageOptions& options, const CancelCallback& cancel, bool& recognised)
{
    using namespace imageframes;
    recognised = false;

    const auto start = stream.getPosition();
    juce::uint8 head[32] = {};
    // A failed read can return a negative count; as zero it matches no signature and ends as
    // unknown.
    const int got = std::max (0, stream.read (head, (int) sizeof (head)));
    // Decoders parse from the signature on, so the head must be read again. A stream that cannot
    // go back is given up with error untouched.
    if (!stream.setPosition (start))
        return false;

    FrameDelivery frames{ onPage, error, options, cancel, recognised };
    switch (formatOf (head, got))
    {
        case Format::png:
            return decodePngFrame (stream, frames);
        case Format::jpeg:
            return decodeJpegFrame (stream, frames);
        case Format::gif:
            return decodeGifFrame (stream, frames);
        case Format::tiff:
            return decodeTiffFrames (stream, frames);
        case Format::webp:
            return decodeWebpFrame (stream, frames);
        case Format::heif:
            return decodeHeifFrame (stream, frames);
        case Format::bmp:
            return decodeBmpFrame (stream, frames);
        case Format::unknown:
            break;
    }
    return false;
}

bool decodeImageFrames (const juce::File& file, const PageCallback& onPage, juce::String& error,
                        const PageOptions& options, const CancelCallback& cancel, bool& recognised)
{
    // Cleared here as well, because a file that fails to open returns before the stream version
    // can do it.
    recognised = false;
    juce::FileInputStream stream (file);
    if (!stream.openedOk())
    {
        error = i18n::translateWithArgs ("Image illisible (%1)", { stream.getStatus().getErrorMessage() });
        return false;
    }
    return decodeImageStreamFrames (stream, onPage, error, options, cancel, recognised);
}
} // namespace mv
