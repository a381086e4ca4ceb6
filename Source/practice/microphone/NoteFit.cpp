/*
 * After the starting values are set, each weight change goes through one helper that keeps fitted
 * equal to the overlaps times the weights; the descent and the residual both rely on that match.
 */
#include "NoteFit.h"

#include <algorithm>
#include <cmath>

namespace mv::mic
{
namespace
{
void step (const KeyTemplates& templates, float* weights, float* fitted, int column, float change)
{
    const float* row = templates.overlapRow (column);

    // Using a row for the column's effect relies on overlaps being symmetric.
    for (int j = 0; j < templates.columnCount(); ++j)
        fitted[j] += change * row[j];

    weights[column] += change;
}
} // namespace

void fitNonNegative (const KeyTemplates& templates, const float* correlations, float* weights, float* fitted,
                     int sweeps, bool warm, int leftOut, const bool* frozen)
{
    const int count = templates.columnCount();

    if (!warm)
    {
        std::fill (weights, weights + count, 0.0f);
        std::fill (fitted, fitted + count, 0.0f);
    }

    // A warm start may carry weight here; zeroing it without step would leave its part in fitted.
    if (leftOut >= 0 && leftOut < count && weights[leftOut] != 0.0f)
        step (templates, weights, fitted, leftOut, -weights[leftOut]);

    for (int k = 0; frozen != nullptr && k < count; ++k)
        if (frozen[k] && weights[k] != 0.0f)
            step (templates, weights, fitted, k, -weights[k]);

    for (int sweep = 0; sweep < sweeps; ++sweep)
    {
        float largestStep = 0.0f, largestWeight = 0.0f;

        for (int k = 0; k < count; ++k)
        {
            const float self = templates.overlap (k, k);

            if (k == leftOut || self <= 0.0f || (frozen != nullptr && frozen[k]))
                continue;

            // The column's exact minimum, clamped at zero: weight 0.2, correlation 0.1, fitted
            // 0.5, self 1 give -0.2, so change is -0.2.
            const float change =
                std::max (0.0f, weights[k] + (correlations[k] - fitted[k]) / self) - weights[k];

            if (change != 0.0f)
            {
                step (templates, weights, fitted, k, change);
                largestStep = std::max (largestStep, std::abs (change));
            }

            largestWeight = std::max (largestWeight, weights[k]);
        }

        // Equality matters: with every weight at zero both sides are 0.
        if (largestStep <= 1e-6f * largestWeight)
            break;
    }
}

double fitResidual (const KeyTemplates& templates, double energy, const float* correlations,
                    const float* weights, const float* fitted)
{
    double result = energy;

    // The squared distance expanded, fitted supplying the quadratic term.
    for (int k = 0; k < templates.columnCount(); ++k)
        result += (double) weights[k] * ((double) fitted[k] - 2.0 * correlations[k]);

    // Rounding can take a near-perfect fit slightly below zero.
    return std::max (0.0, result);
}
} // namespace mv::mic
