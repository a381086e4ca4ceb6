#pragma once

/** The plain byte raster that page analysis works on.

    Every stage of finding systems on a page reads and writes these bytes directly instead of
    going through the framework's pixel accessors, which are slow per pixel and treat a
    single-channel image as alpha. Conversions to and from `juce::Image` happen only at the ends,
    byte by byte through `Image::BitmapData`. A plain value; any thread. */

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace mv
{
/** Darkness as every detector sees it: a value below 128 (top bit clear) is ink. */
inline bool isDark (std::uint8_t value) noexcept { return value < 128; }

/** v rounded to the nearest integer with halves away from zero, exactly (v − trunc(v) is exact
    in floating point), for |v| well inside the int range; cheaper than std::round in pixel
    loops. */
template <typename Real>
inline int roundHalfAway (Real v) noexcept
{
    const int i = (int) v;
    const Real fraction = v - (Real) i;
    return i + (fraction >= (Real) 0.5) - (fraction <= (Real) -0.5);
}

struct GreyMap
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    /** width × height values, row after row from the top, 0 black to 255 white. */
    std::vector<std::uint8_t> pixels;

    GreyMap() = default;
    /** A raster of the given size filled with one value. */
    GreyMap (int w, int h, std::uint8_t fill = 255);

    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }

    /** Makes the raster w × h, keeping its storage when that is large enough: a page analysed
        after another of the same size touches no fresh memory. The values are left as they are,
        for the caller to overwrite every one. */
    void setSize (int w, int h);

    std::uint8_t at (int x, int y) const noexcept { return pixels[(size_t) y * (size_t) width + (size_t) x]; }
    std::uint8_t& at (int x, int y) noexcept { return pixels[(size_t) y * (size_t) width + (size_t) x]; }
    const std::uint8_t* row (int y) const noexcept { return pixels.data() + (size_t) y * (size_t) width; }
    std::uint8_t* row (int y) noexcept { return pixels.data() + (size_t) y * (size_t) width; }

    /** The raster of an image of the same size: a single-channel image gives its bytes; any
        other format gives each colour's brightness, the largest of its (unpremultiplied) red,
        green and blue components. An invalid image gives an empty raster. */
    static GreyMap fromImage (const juce::Image& image);

    /** The same into this raster, reusing its storage. */
    void assign (const juce::Image& image);

    /** A single-channel image of the same size holding the same bytes; invalid when empty. */
    juce::Image toImage() const;

    /** An independent single-channel image of the area (clipped to the raster); invalid when
        the clipped area is empty. */
    juce::Image toImage (juce::Rectangle<int> area) const;
};
} // namespace mv
