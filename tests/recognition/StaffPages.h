#pragma once

// Score pages drawn for the page analysis tests: staves of straight, slanted or bent lines with
// note heads and bar lines, on paper of any grey.

#include "recognition/analysis/GreyMap.h"

#include <functional>
#include <vector>

namespace stafftest
{
struct Stave
{
    double top = 0;    // row of the first line at the page's centre column
    double space = 10; // distance between its lines
    /** Extra distance added below the fifth line's usual place (uneven staves). */
    double lastGapExtra = 0;
};

struct Drawing
{
    int width = 1000, height = 1500;
    int left = 60, right = 940; // columns the lines span
    int thickness = 2;
    std::vector<Stave> staves;
    /** Rows added to every line at column x: a slant or a bend. */
    std::function<double (double x)> shift;
    bool noteHeads = true;
    int paper = 255, ink = 0;
};

/** `systems` grand staves, the first at `firstTop`, six staff spaces inside each grand staff
    and `systemGap` rows between systems. */
std::vector<Stave> grandStaves (int systems, double firstTop, double space = 10, double systemGap = 100);

/** Lines descending to the right by `degrees`, level at the centre column. */
std::function<double (double)> slant (double degrees, int width);

/** Lines bowing downwards by `rows` in the middle and level with their ends at the page's edges. */
std::function<double (double)> bend (double rows, int width);

mv::GreyMap draw (const Drawing& drawing);

/** Rows of the dark pixels of column x between rows `from` and `to`. */
std::vector<int> darkRows (const juce::Image& image, int x, int from, int to);
} // namespace stafftest
