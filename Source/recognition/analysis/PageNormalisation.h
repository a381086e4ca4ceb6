#pragma once

/** Making a page image clean and straight before staves are looked for: lighting evened out by
    tiles, skew estimated from projection profiles, rotation, and the area-averaging reduction
    that also makes the small system images kept for review and read by the model.

    Each operation has a form on `GreyMap` rasters, which page analysis chains without going
    through images, and the image form around it. Pure functions; any thread (page analysis
    calls them on the recognition worker). */

#include "GreyMap.h"

namespace mv
{
/** Black ink on white paper, whatever the lighting: each 32 × 32 tile's white level (its 90th
    percentile, raised to the brightest of its 3 × 3 neighbours) is interpolated between tile
    centres, and each pixel is mapped so that 90 % of the local white or more becomes 255 and
    35 % or less becomes 0. Works in place on the raster it is given (move a page in to spare a
    copy). */
GreyMap normaliseGreyMap (GreyMap map);

/** The same on an image; a single-channel image of the same size (invalid stays invalid). */
juce::Image normalisePageGrey (const juce::Image& image);

/** The skew of the staff lines in degrees, from −3.0 to 3.0 in steps of 0.1: the angle whose
    sheared row histogram of dark pixels has the largest sum of squares, the most negative on
    ties (so a page without ink gives −3.0). Positive when lines descend to the right. Meant
    for a page reduced to a third (`darkestOfBlocks`), where its 61 passes stay short. */
float estimateSkew (const GreyMap& map);

/** The raster turned by `degrees` about its centre (width / 2, height / 2), clockwise for
    positive angles (rows grow downwards), by bilinear sampling; the corners no longer covered
    are white. Below 0.01 degree in magnitude the raster is returned as it is. */
GreyMap rotateGreyMap (const GreyMap& map, float degrees);

/** The same into `into` (another raster than `map`), reusing its storage; below 0.01 degree a
    copy. */
void rotateGreyMap (const GreyMap& map, float degrees, GreyMap& into);

/** The same written straight into a new single-channel image (the raster's own bytes below 0.01
    degree); invalid when the raster is empty. */
juce::Image rotateToImage (const GreyMap& map, float degrees);

/** The same on an image: below 0.01 degree the image itself, else a single-channel image of the
    same size. */
juce::Image rotateImage (const juce::Image& image, float degrees);

/** The raster reduced by `factor` in each direction (sides divided by it, at least 1), each
    pixel the darkest of its factor × factor block (clipped to the raster). Every dark pixel
    stays dark, so one-pixel staff lines still count as ink for the skew estimate; averaging
    would leave them a third of black, which is no longer dark. */
GreyMap darkestOfBlocks (const GreyMap& map, int factor);

/** The same into `into` (another raster than `map`), reusing its storage. */
void darkestOfBlocks (const GreyMap& map, int factor, GreyMap& into);

/** The image reduced to `height` rows by area averaging, its width in proportion (rounded half
    away from zero, at least 1), as a single-channel image. An invalid image, or one not taller
    than the target, is returned unchanged. */
juce::Image scaleToHeight (const juce::Image& image, int height);
} // namespace mv
