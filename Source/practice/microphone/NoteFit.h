#pragma once

/** Explains a sound as a non-negative sum of key templates.

    Finds the weights h >= 0 that make the sum of h_k x template_k closest to the sound (least
    squares), by coordinate descent on the normal equations: it needs only the correlations
    of the sound with each template and the templates' overlaps, so one fit costs a few
    passes over columns x columns numbers and nothing over the spectrum. Refitting without one
    column tells how much of the sound only that column explains. Allocates nothing.
*/

#include "KeyTemplates.h"

namespace mv::mic
{
/** correlations, weights and fitted hold templates.columnCount() values. weights receives h,
    fitted the overlaps times h. With warm, the fit starts from the weights and fitted given
    (a previous fit of the same sound); else from zero. A column other than -1 is left out
    (its weight held at 0), and so is every column whose frozen flag is set (frozen may be
    null). Stops after sweeps passes or when no weight moves by more than a
    millionth of the largest. */
void fitNonNegative (const KeyTemplates& templates, const float* correlations, float* weights, float* fitted,
                     int sweeps, bool warm = false, int leftOut = -1, const bool* frozen = nullptr);

/** The squared distance between the sound (energy = its sum of squares) and the fit. */
double fitResidual (const KeyTemplates& templates, double energy, const float* correlations,
                    const float* weights, const float* fitted);
} // namespace mv::mic
