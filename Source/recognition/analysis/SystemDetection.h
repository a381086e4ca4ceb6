#pragma once

/** Finding the grand-staff systems of a page and cutting each into a picture of its own.

    The page is normalised and straightened (`PageNormalisation.h`), then two detectors run on
    the same raster: the straight one below, which looks for whole rows of ink and cuts plain
    rectangles, and the curved one (`CurvedStaves.h`), which follows bent staff lines and
    straightens each system. The detector that finds more systems wins; on equal numbers the
    straight one does. Staves become systems from the top down: a stave is paired with the one
    below it unless the gap between them is more than 1.3 times the next gap down, in which case
    it stays alone (a title stave or a single melody line).

    Pure functions; the recognition driver calls `findSystemsOnPage` once per page on its worker
    thread, and several workers may run it at once, each with a `PageWorkspace` of its own. */

#include "CurvedStaves.h"
#include "GreyMap.h"
#include "SystemCrop.h"

#include <cstdint>
#include <vector>

namespace mv
{
/** Everything found on one page. */
struct PageAnalysis
{
    /** The page after lighting normalisation and straightening, full size; invalid when the
        input was invalid. */
    juce::Image page;
    /** The skew found; the page was turned by its negation. */
    float skewDegrees = 0.0f;
    /** Staves found by the detector whose systems were kept. */
    std::int32_t staffCount = 0;
    /** True when the systems come from the curved detector. */
    bool dewarped = false;
    /** Top to bottom. */
    std::vector<SystemCrop> systems;
};

/** A stave of the straight detector: the rows of its first and fifth lines. */
struct StaveRows
{
    float top = 0.0f;
    float bottom = 0.0f;
    float staffSpace = 0.0f; // (bottom − top) / 4
};

/** The rows of staff lines: runs of rows whose dark pixels number more than 0.3 of the width
    between the page's leftmost and rightmost ink, each run giving its middle row. */
std::vector<float> findStaffLines (const GreyMap& page);

/** Five consecutive lines whose gaps are alike (largest below 1.5 × smallest), below 80 rows
    and above 2 make a stave; otherwise the window moves on by one line. */
std::vector<StaveRows> groupStaves (const std::vector<float>& lines);

/** The straight detector: staves from whole rows, paired into systems, each cut as the ink
    between its staves widened by a staff space, with four staff spaces above and below, from
    `page` (the image of `map`). `staffCount` receives the number of staves found. */
std::vector<SystemCrop> findSystemsByRows (const GreyMap& map, const juce::Image& page,
                                           std::int32_t& staffCount);

/** The rasters page analysis works in, kept by a worker from one page to the next. Memory the
    system hands out fresh costs a page fault per 4 KB on first use, which on some machines takes
    longer than the analysis itself; a page reusing the memory of the one before touches none.
    Holds about 1.3 times the largest page's pixels. Belongs to one thread at a time. */
struct PageWorkspace
{
    GreyMap page, reduced, system;
};

/** The whole analysis of one page image. An invalid image gives an empty analysis. */
PageAnalysis findSystemsOnPage (const juce::Image& pageImage);

/** The same, working in `workspace`: the result does not depend on what it holds. */
PageAnalysis findSystemsOnPage (const juce::Image& pageImage, PageWorkspace& workspace);
} // namespace mv
