#pragma once

/** Builds a page image from grey rows streamed top to bottom, reducing it on the way so that
    its longest side is at most `maxSide`.

    The reduction is area averaging: every target pixel is the mean of the source area it
    covers, each source pixel weighted by its overlap. JUCE's high resampling quality is a
    bilinear filter that drops thin staff lines when a page shrinks by more than half; averaging
    keeps them as grey lines. Weights are exact integers, so results do not depend on floating
    point. Only one row of accumulators per target row in progress is held, so a large scan
    never needs a second full-size buffer. One builder per page; one thread at a time. */

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mv
{
/** Both sides of a w × h image multiplied by to / from (from ≥ 1), each rounded half away from
    zero in exact integers and at least 1. */
juce::Point<int> scaledPageSize (int width, int height, int from, int to) noexcept;

/** The delivered size of a w × h image under `maxSide`: unchanged when it fits, else both
    sides multiplied by maxSide / longest side (`scaledPageSize`). */
juce::Point<int> fittedPageSize (int width, int height, int maxSide) noexcept;

/** Any image made grey (`greyRow`) and reduced to `targetSize` (each side from 1 to the
    image's side) by the builder below; an invalid image stays invalid. */
juce::Image reduceGreyImage (const juce::Image& image, juce::Point<int> targetSize);

class GreyPageBuilder
{
public:
    /** Source sizes must be at least 1; the page image is allocated here at its fitted size. */
    GreyPageBuilder (int sourceWidth, int sourceHeight, int maxSide);

    /** The same reduction to an explicit size, each side from 1 to the source's side. */
    GreyPageBuilder (int sourceWidth, int sourceHeight, juce::Point<int> targetSize);
    ~GreyPageBuilder();

    int getWidth() const noexcept { return targetWidth; }
    int getHeight() const noexcept { return targetHeight; }

    /** The next source row: `sourceWidth` grey bytes. Rows past the last are ignored. */
    void addRow (const std::uint8_t* grey);

    /** The page once every source row was added, else an invalid image. */
    juce::Image finish();

private:
    void emitRow (const std::vector<std::uint64_t>& sums);

    const int sourceWidth, sourceHeight, targetWidth, targetHeight;
    const bool reducing;
    juce::Image page;
    std::unique_ptr<juce::Image::BitmapData> pixels;
    int sourceRow = 0, targetRow = 0;
    std::uint64_t rowBoundary = 0; // end of the current target row, in 1/targetHeight source rows
    std::vector<std::uint64_t> columnSums, current, next;

    JUCE_DECLARE_NON_COPYABLE (GreyPageBuilder)
};
} // namespace mv
