#include "sound/organ/Pipe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using mv::organ::polyBlepPulse;

// The corrected pulse keeps the rectangle's level and average, and rounds off both edges so
// that neither jumps by the full step of 2 between two samples.
TEST (OrganPipe, BandLimitedPulse)
{
    for (double duty : { 0.5, 0.42, 0.12 })
        for (double inc : { 0.002, 0.01, 0.05 })
        {
            const int n = (int) std::lround (1.0 / inc);
            double sum = 0, largestStep = 0, previous = polyBlepPulse (1.0 - inc, inc, duty);
            for (int i = 0; i < n; ++i)
            {
                const double v = polyBlepPulse (i * inc, inc, duty);
                sum += v;
                largestStep = std::max (largestStep, std::abs (v - previous));
                previous = v;
            }
            EXPECT_NEAR (sum / n, 2 * duty - 1, 2 * inc) << duty << " " << inc;
            EXPECT_LT (largestStep, 1.6) << duty << " " << inc;
            EXPECT_FLOAT_EQ (polyBlepPulse (duty * 0.5, inc, duty), 1.0f);
            EXPECT_FLOAT_EQ (polyBlepPulse ((duty + 1.0) * 0.5, inc, duty), -1.0f);
        }
}
} // namespace
