#pragma once

/** Page images: what every page decoder delivers and how colour becomes grey.

    A page image is a single-channel juce::Image, 8 bits per pixel, 0 black to 255 white, at
    least 1 × 1. JUCE treats a single-channel image as alpha: its pixel accessors and format
    conversions change grey values, so page images are only ever read and written byte by byte
    through Image::BitmapData. Pure functions; any thread. */

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace mv
{
/** Receives each page (an independent image the callee may keep), its index from 0 and the
    page count of the file; returns true to go on, false to stop. */
using PageCallback = std::function<bool (const juce::Image& page, int index, int count)>;

/** Returns true once the import was cancelled; an empty one never is. */
using CancelCallback = std::function<bool()>;

inline bool isCancelled (const CancelCallback& cancel) { return cancel != nullptr && cancel(); }

/** The grey of a pixel laid on white, from straight (not premultiplied) 0..255 components:
    ((0.299 r + 0.587 g + 0.114 b) × a + (1 − a)) × 255 on fractions, rounded and clamped. */
std::uint8_t greyFromStraight (int red, int green, int blue, int alpha) noexcept;

/** The same grey from premultiplied components, as JUCE's ARGB images and libtiff hold them:
    the colour already carries its alpha, so only the white showing through is added. */
std::uint8_t greyFromPremultiplied (int red, int green, int blue, int alpha) noexcept;

/** One row of any JUCE image as grey bytes: single-channel rows are copied, RGB and ARGB
    pixels go through the grey rule above. `out` holds `data.width` bytes. */
void greyRow (const juce::Image::BitmapData& data, int y, std::uint8_t* out) noexcept;

/** A page image of the same size: a single-channel image is copied, any other is made grey by
    the rule above, transparent parts becoming white. An invalid image stays invalid. */
juce::Image toGreyImage (const juce::Image& image);
} // namespace mv
