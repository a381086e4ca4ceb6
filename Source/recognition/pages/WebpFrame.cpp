// WebP through libwebp: the still picture, or the first frame of an animation composed on
// its canvas. The canvas size comes from the file's header and is checked before decoding.

#include "GreyPageBuilder.h"
#include "ImageFrameFormats.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <vector>

namespace mv::imageframes
{
namespace
{
// Wording for the text given to frames.fail. The last group shares the general message with
// `default`, so a status code this switch doesn't name still produces a readable text.
juce::String statusText (VP8StatusCode status)
{
    switch (status)
    {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "WebP: out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "WebP: invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "WebP: bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "WebP: unsupported feature";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "WebP: not enough data";
        case VP8_STATUS_OK:
        case VP8_STATUS_SUSPENDED:
        case VP8_STATUS_USER_ABORT:
        default:
            return "WebP: decoding failed";
    }
}

/** Straight (not premultiplied) RGBA rows to a page. */
juce::Image pageFromRgba (const std::uint8_t* rgba, int width, int height, size_t stride, int maxSide)
{
    // Rows go to the builder from top to bottom, each reduced to one grey byte per pixel. The same
    // `row` buffer is refilled for each line, so no full-size grey copy is held here.
    GreyPageBuilder page (width, height, maxSide);
    std::vector<std::uint8_t> row ((size_t) width);
    for (int y = 0; y < height; ++y)
    {
        // Each row starts from `stride`, not from where the previous one ended, because a decoder
        // may pad its rows. The cast comes first so that the product is not computed in int.
        const auto* p = rgba + (size_t) y * stride;
        for (int x = 0; x < width; ++x, p += 4)
            row[(size_t) x] = greyFromStraight (p[0], p[1], p[2], p[3]);
        page.addRow (row.data());
    }
    return page.finish();
}
} // namespace

bool decodeWebpFrame (juce::InputStream& stream, FrameDelivery& frames)
{
    juce::MemoryBlock file;
    if (!readWholeStream (stream, file))
        return frames.fail ("WebP: empty file");

    const auto* bytes = static_cast<const std::uint8_t*> (file.getData());
    WebPBitstreamFeatures features;
    const auto status = WebPGetFeatures (bytes, file.getSize(), &features);
    if (status != VP8_STATUS_OK)
        return frames.fail (statusText (status));

    // A refused count or size is delivered as an empty picture instead of going through fail, and
    // no pixels have been decoded yet.
    if (!frames.acceptFrameCount (1) || !frames.acceptFrameSize (features.width, features.height))
        return frames.deliver ({}, 0, 1);
    if (frames.cancelled())
        return false;

    const int maxSide = frames.options.maxSide;
    if (features.has_animation)
    {
        // WebPData only points at the bytes. `file` is declared before the decoder and so is
        // destroyed after it, as the decoder needs.
        const WebPData data{ bytes, file.getSize() };
        WebPAnimDecoderOptions animOptions;
        WebPAnimDecoderOptionsInit (&animOptions);
        // MODE_RGBA keeps alpha separate from the colours, which is what greyFromStraight expects;
        // a premultiplied mode would darken translucent pixels twice.
        animOptions.color_mode = MODE_RGBA;
        animOptions.use_threads = 0;

        std::unique_ptr<WebPAnimDecoder, decltype (&WebPAnimDecoderDelete)> decoder (
            WebPAnimDecoderNew (&data, &animOptions), &WebPAnimDecoderDelete);
        WebPAnimInfo info;
        if (decoder == nullptr || !WebPAnimDecoderGetInfo (decoder.get(), &info))
            return frames.fail ("WebP: unreadable animation");
        // The page below is built with the canvas size reported here, so that size has to pass the
        // limit as well.
        if (!frames.acceptFrameSize (info.canvas_width, info.canvas_height))
            return frames.deliver ({}, 0, 1);

        // GetNext sets `canvas` to memory the decoder owns, so the page is built while the decoder
        // is still alive. Canvas rows are packed, 4 bytes per pixel, hence the stride of width *
        // 4.
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext (decoder.get(), &canvas, &timestamp))
            return frames.fail ("WebP: unreadable first frame");
        return frames.deliver (pageFromRgba (canvas, (int) info.canvas_width, (int) info.canvas_height,
                                             (size_t) info.canvas_width * 4, maxSide),
                               0, 1);
    }

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig (&config))
        return frames.fail ("WebP: decoder unavailable");
    // With no external buffer set, WebPDecode allocates the output itself, and both paths below
    // must release it with WebPFreeDecBuffer.
    config.output.colorspace = MODE_RGBA;
    const auto decoded = WebPDecode (bytes, file.getSize(), &config);
    if (decoded != VP8_STATUS_OK)
    {
        WebPFreeDecBuffer (&config.output);
        return frames.fail (statusText (decoded));
    }

    // `rgba` refers to the buffer inside `config`, so the page is finished before the buffer is
    // freed. An output size that differs from the checked header gives an empty picture.
    const auto& rgba = config.output.u.RGBA;
    auto page = config.output.width == features.width && config.output.height == features.height
                    ? pageFromRgba (rgba.rgba, config.output.width, config.output.height,
                                    (size_t) rgba.stride, maxSide)
                    : juce::Image();
    WebPFreeDecBuffer (&config.output);
    return frames.deliver (page, 0, 1);
}
} // namespace mv::imageframes
