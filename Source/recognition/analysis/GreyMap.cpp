/*
 * Copies pixels between juce images and a tightly packed byte raster. Reading sizes the raster
 * first, then overwrites every byte, so values left over from the resize do not survive; writing
 * clips the area and fills a new image. Both go row by row through the bitmap data, because image
 * rows may be padded while raster rows are not.
 */
#include "GreyMap.h"

#include <algorithm>

namespace mv
{
// The pixel count uses the members, already clamped because they are declared before the vector; a
// raw negative size would convert to a huge count.
GreyMap::GreyMap (int w, int h, std::uint8_t fill)
    : width (std::max (w, 0))
    , height (std::max (h, 0))
    , pixels ((size_t) width * (size_t) height, fill)
{
}

void GreyMap::setSize (int w, int h)
{
    width = std::max (w, 0);
    height = std::max (h, 0);
    // Old bytes keep their place in the vector, not their x and y, once the width changes.
    pixels.resize ((size_t) width * (size_t) height);
}

GreyMap GreyMap::fromImage (const juce::Image& image)
{
    GreyMap map;
    map.assign (image);
    return map;
}

void GreyMap::assign (const juce::Image& image)
{
    if (!image.isValid())
    {
        setSize (0, 0);
        return;
    }

    setSize (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* line = data.getLinePointer (y);
        auto* out = row (y);
        if (data.pixelFormat == juce::Image::SingleChannel && data.pixelStride == 1)
        {
            std::copy (line, line + width, out);
        }
        else if (data.pixelFormat == juce::Image::SingleChannel)
        {
            for (int x = 0; x < width; ++x)
                out[x] = line[x * data.pixelStride];
        }
        else
        {
            // Brightness of the unpremultiplied colour; for RGB and ARGB data the framework's
            // accessor is exact (only single-channel data is misread, as alpha).
            for (int x = 0; x < width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                // Pure red (255, 0, 0) gives 255, the same as white paper.
                out[x] = std::max ({ c.getRed(), c.getGreen(), c.getBlue() });
            }
        }
    }
}

juce::Image GreyMap::toImage() const { return toImage ({ 0, 0, width, height }); }

juce::Image GreyMap::toImage (juce::Rectangle<int> area) const
{
    // On a raster 100 wide, x = -5 with width 20 becomes x = 0 with width 15, keeping the row
    // pointers below in bounds.
    area = area.getIntersection ({ 0, 0, width, height });
    if (area.isEmpty())
        return {};

    // The image is not cleared (false), since the loop writes every pixel.
    juce::Image image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* source = row (area.getY() + y) + area.getX();
        auto* line = data.getLinePointer (y);
        if (data.pixelStride == 1)
            std::copy (source, source + area.getWidth(), line);
        else
            for (int x = 0; x < area.getWidth(); ++x)
                line[x * data.pixelStride] = source[x];
    }
    return image;
}
} // namespace mv
