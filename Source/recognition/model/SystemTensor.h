#pragma once

/** The score-reading model's input for one system picture: 192 rows of W columns, one channel,
    0 black to 1 white, stored row after row ([1, 192, W, 1]).

    The picture is resized by area averaging, like the page reductions: every value is the
    area-weighted mean of the source pixels under its rectangle, so thin staff lines survive as
    grey instead of vanishing between samples. Unlike the page reductions it may also enlarge
    (a system smaller than 192 rows), and the means are not rounded to bytes. Pure function;
    any thread (the recognition worker). */

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace mv
{
/** Rows of the model's input. */
inline constexpr int systemTensorHeight = 192;
/** The widest input, which bounds the time and memory of one system. */
inline constexpr int systemTensorMaxWidth = 1500;

/** W = w × 192 / h rounded half away from zero, from 1 to 1500; then 192 × W values. A value
    with no source area (an invalid image) is 1.0. Grey images give byte / 255, others their
    brightness (`GreyMap::fromImage`). */
std::vector<float> systemImageToTensor (const juce::Image& image, int& width);
} // namespace mv
