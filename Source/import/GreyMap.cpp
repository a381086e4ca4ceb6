#include "GreyMap.h"

#include <algorithm>

namespace mv
{
GreyMap::GreyMap (int w, int h, std::uint8_t fill)
    : width (std::max (w, 0))
    , height (std::max (h, 0))
    , pixels ((size_t) width * (size_t) height, fill)
{
}

GreyMap GreyMap::fromImage (const juce::Image& image)
{
    if (!image.isValid())
        return {};

    GreyMap map;
    map.width = image.getWidth();
    map.height = image.getHeight();
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Appended row by row into reserved space: a page is megabytes, and filling it first only
    // to overwrite it costs as much again.
    map.pixels.reserve ((size_t) map.width * (size_t) map.height);
    for (int y = 0; y < map.height; ++y)
    {
        const auto* line = data.getLinePointer (y);
        if (data.pixelFormat == juce::Image::SingleChannel && data.pixelStride == 1)
        {
            map.pixels.insert (map.pixels.end(), line, line + map.width);
        }
        else if (data.pixelFormat == juce::Image::SingleChannel)
        {
            for (int x = 0; x < map.width; ++x)
                map.pixels.push_back (line[x * data.pixelStride]);
        }
        else
        {
            // Brightness of the unpremultiplied colour; for RGB and ARGB data the framework's
            // accessor is exact (only single-channel data is misread, as alpha).
            for (int x = 0; x < map.width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                map.pixels.push_back (std::max ({ c.getRed(), c.getGreen(), c.getBlue() }));
            }
        }
    }
    return map;
}

juce::Image GreyMap::toImage() const { return toImage ({ 0, 0, width, height }); }

juce::Image GreyMap::toImage (juce::Rectangle<int> area) const
{
    area = area.getIntersection ({ 0, 0, width, height });
    if (area.isEmpty())
        return {};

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
