#pragma once

/** The curved detector of page analysis, for photographs whose pages bend so that a staff line
    is a gentle curve rather than a row of pixels.

    Each staff line is followed across the page through the darkness profiles of 24 vertical
    strips, fitted with a quadratic, and five fitted lines make a stave. A system (two staves)
    is then resampled column by column so that its lines come out straight, and cut out.
    Pure functions on the straightened page's raster; any thread (the recognition worker). */

#include "GreyMap.h"
#include "SystemCrop.h"

#include <utility>
#include <vector>

namespace mv
{
/** One fitted staff line: row = c0 + c1 x + c2 x² between the columns x0 and x1 where it was
    measured, and along its tangent beyond them. */
struct StaffLineFit
{
    double c0 = 0.0, c1 = 0.0, c2 = 0.0;
    double x0 = 0.0, x1 = 0.0;

    /** The line's row at column x. */
    double yAt (double x) const noexcept;
};

/** A stave of the curved detector: its first and fifth lines, both carrying the columns that
    either was measured over, and its mean line distance. */
struct FittedStave
{
    StaffLineFit topLine, bottomLine;
    float staffSpace = 0.0f;
};

/** The least-squares polynomial of degree 1 or 2 (other degrees are taken as the nearer of
    these) through points given left to right; x0 and x1 are the first and last points' x. Solved
    on columns centred at their mean by Gauss–Jordan elimination with partial pivoting; no
    points, or a pivot below 1e-12 in magnitude, give all-zero coefficients. */
StaffLineFit fitPolynomial (const std::vector<std::pair<double, double>>& points, int degree);

/** The staves on the page, top to bottom. None on a page narrower than 192 columns (24 strips
    of at least 8) or shorter than 50 rows, or where no staff space shows. */
std::vector<FittedStave> fitStaves (const GreyMap& page);

/** The system between `upper`'s first line and `lower`'s last, straightened: every column is
    stretched so that these lines lie at rows 4 staff spaces and 4 staff spaces plus the system's
    height at the page's centre column, and the picture keeps the columns that hold ink between
    them, a staff space wider on each side. Without ink there, the crop's image is invalid and
    its rectangle empty. */
SystemCrop cropSystem (const GreyMap& page, const FittedStave& upper, const FittedStave& lower);

/** The same, straightening into `raster` (another raster than `page`, its storage reused)
    before the picture is copied out of it. */
SystemCrop cropSystem (const GreyMap& page, const FittedStave& upper, const FittedStave& lower,
                       GreyMap& raster);
} // namespace mv
