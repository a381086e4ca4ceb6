// HEIF through libheif: the primary image, with the file's own rotation and mirroring applied
// by libheif, so its size is read after those transformations.

#include "GreyPageBuilder.h"
#include "ImageFrameFormats.h"

#include <libheif/heif.h>

#include <memory>
#include <mutex>
#include <vector>

namespace mv::imageframes
{
namespace
{
void initialiseLibheif()
{
    // Loads libheif's decoder plug-ins once for the process; they stay until exit.
    static std::once_flag once;
    // Workers may decode at the same time; call_once makes the others wait until the first has
    // finished initialising.
    std::call_once (once, [] { heif_init (nullptr); });
}

juce::String errorText (const heif_error& error)
{
    // A null message becomes an empty string, so only the prefix is shown.
    return juce::String ("HEIF: ") + juce::String::fromUTF8 (error.message != nullptr ? error.message : "");
}
} // namespace

bool decodeHeifFrame (juce::InputStream& stream, FrameDelivery& frames)
{
    initialiseLibheif();

    // The context reads this block in place, so the block must outlive it. Being declared first,
    // it is destroyed last.
    juce::MemoryBlock file;
    if (!readWholeStream (stream, file))
        return frames.fail ("HEIF: empty file");

    std::unique_ptr<heif_context, decltype (&heif_context_free)> context (heif_context_alloc(),
                                                                          &heif_context_free);
    auto error =
        heif_context_read_from_memory_without_copy (context.get(), file.getData(), file.getSize(), nullptr);
    if (error.code != heif_error_Ok)
        return frames.fail (errorText (error));

    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle (context.get(), &rawHandle);
    // Ownership is taken before the error check so that every return releases the handle; a null
    // pointer is not passed to the deleter. The image below is handled the same way.
    std::unique_ptr<heif_image_handle, decltype (&heif_image_handle_release)> handle (
        rawHandle, &heif_image_handle_release);
    if (error.code != heif_error_Ok)
        return frames.fail (errorText (error));

    const int width = heif_image_handle_get_width (handle.get());
    const int height = heif_image_handle_get_height (handle.get());
    // The size comes from the handle, so an oversized picture is refused before its pixels are
    // decoded. Delivering an invalid page then ends the file and keeps any message already set.
    if (!frames.acceptFrameCount (1) || !frames.acceptFrameSize (width, height))
        return frames.deliver ({}, 0, 1);
    // Last chance to stop before the full decode, which is not interrupted once begun.
    if (frames.cancelled())
        return false;

    heif_image* rawImage = nullptr;
    error = heif_decode_image (handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                               nullptr);
    std::unique_ptr<heif_image, decltype (&heif_image_release)> image (rawImage, &heif_image_release);
    if (error.code != heif_error_Ok)
        return frames.fail (errorText (error));

    int stride = 0;
    const auto* rgba = heif_image_get_plane_readonly (image.get(), heif_channel_interleaved, &stride);
    // The loop below trusts width, height and four bytes per pixel, so a decoded plane that
    // disagrees with the handle's size or has shorter rows is turned away here.
    if (rgba == nullptr || heif_image_get_width (image.get(), heif_channel_interleaved) != width
        || heif_image_get_height (image.get(), heif_channel_interleaved) != height || stride < width * 4)
        return frames.deliver ({}, 0, 1);

    // Premultiplied colours are already scaled by alpha, so each kind needs its own conversion to
    // come out right over white.
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha (handle.get()) != 0;
    GreyPageBuilder page (width, height, frames.options.maxSide);
    std::vector<std::uint8_t> row ((size_t) width);
    for (int y = 0; y < height; ++y)
    {
        // Rows are found by stride, which may be larger than width * 4 when they are padded.
        const auto* p = rgba + (size_t) y * (size_t) stride;
        for (int x = 0; x < width; ++x, p += 4)
            row[(size_t) x] = premultiplied ? greyFromPremultiplied (p[0], p[1], p[2], p[3])
                                            : greyFromStraight (p[0], p[1], p[2], p[3]);
        page.addRow (row.data());
    }
    return frames.deliver (page.finish(), 0, 1);
}
} // namespace mv::imageframes
