/*
 * Integer arithmetic between pitches, the diatonic steps they are written on and the alterations a
 * key signature gives.
 */
#include "StaffSteps.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace mv::notation
{
// Needs b above 0; -1 by 12 gives -1 here and 11 from floorMod.
int floorDiv (int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int floorMod (int a, int b) { return a - floorDiv (a, b) * b; }

int stepNumber (int pitch, int alteration)
{
    static constexpr std::array<int, 12> steps{ 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    // B sharp at pitch 60 is written on natural 59: 4 * 7 + 6 = 34, one step below middle C.
    const int natural = pitch - alteration;
    return floorDiv (natural, 12) * 7 + steps[(size_t) floorMod (natural, 12)];
}

int keySignatureAlteration (int fifths, int n)
{
    static constexpr std::array<int, 7> sharpOrder{ 3, 0, 4, 1, 5, 2, 6 }; // F C G D A E B
    static constexpr std::array<int, 7> flatOrder{ 6, 2, 5, 1, 4, 0, 3 };  // B E A D G C F
    const int degree = floorMod (n, 7);
    const int count = std::min (std::abs (fifths), 7);
    const auto& order = fifths > 0 ? sharpOrder : flatOrder;
    for (int i = 0; i < count; ++i)
        if (order[(size_t) i] == degree)
            return fifths > 0 ? 1 : -1;
    return 0;
}
} // namespace mv::notation
