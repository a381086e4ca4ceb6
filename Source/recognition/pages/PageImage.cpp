/*
 * Converts pixels to 8-bit grey as they would look on white paper. Both pixel functions use the
 * same weights and finish in roundToByte; greyRow chooses the conversion from the bitmap's pixel
 * format, and toGreyImage applies it to each row of a new single-channel image.
 */
#include "PageImage.h"

#include <algorithm>

namespace mv
{
namespace
{
std::uint8_t roundToByte (float value) noexcept
{
    // Clamping first keeps the cast in range; adding a half before truncation rounds, so 76.245
    // gives 76 and 255 stays 255.
    return (std::uint8_t) (int) (std::clamp (value, 0.0f, 255.0f) + 0.5f);
}
} // namespace

std::uint8_t greyFromStraight (int red, int green, int blue, int alpha) noexcept
{
    const float a = (float) alpha / 255.0f;
    const float luma = 0.299f * ((float) red / 255.0f) + 0.587f * ((float) green / 255.0f)
                       + 0.114f * ((float) blue / 255.0f);
    // Black at alpha 128 gives (1 - 128/255) × 255 = 127, and alpha 0 gives white whatever the
    // colour.
    return roundToByte ((luma * a + (1.0f - a)) * 255.0f);
}

std::uint8_t greyFromPremultiplied (int red, int green, int blue, int alpha) noexcept
{
    const float luma = 0.299f * (float) red + 0.587f * (float) green + 0.114f * (float) blue;
    // The same half-clear black: 0 + (255 - 128) = 127.
    return roundToByte (luma + (float) (255 - alpha));
}

void greyRow (const juce::Image::BitmapData& data, int y, std::uint8_t* out) noexcept
{
    const juce::uint8* line = data.getLinePointer (y);
    switch (data.pixelFormat)
    {
        case juce::Image::SingleChannel:
            for (int x = 0; x < data.width; ++x)
                out[x] = line[x * data.pixelStride];
            break;

        case juce::Image::RGB:
            for (int x = 0; x < data.width; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelRGB*> (line + x * data.pixelStride);
                out[x] = greyFromPremultiplied (p->getRed(), p->getGreen(), p->getBlue(), 255);
            }
            break;

        case juce::Image::ARGB:
            for (int x = 0; x < data.width; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (line + x * data.pixelStride);
                out[x] = greyFromPremultiplied (p->getRed(), p->getGreen(), p->getBlue(), p->getAlpha());
            }
            break;

        case juce::Image::UnknownFormat:
        default:
            // A format with no rule here becomes a white row, so the output is never left unset.
            std::fill (out, out + data.width, (std::uint8_t) 255);
            break;
    }
}

juce::Image toGreyImage (const juce::Image& image)
{
    if (!image.isValid())
        return {};

    // The new image is not cleared, because greyRow writes every pixel of every row.
    juce::Image grey (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), false);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (grey, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < source.height; ++y)
        greyRow (source, y, target.getLinePointer (y));
    return grey;
}
} // namespace mv
