#pragma once

/** Where a written note sits on a staff.

    Step numbers count diatonic steps from C-1: middle C (pitch 60) is step 35. A note's step is
    that of the natural it is written on, so the same pitch sits one step apart as G sharp and A
    flat. Staff positions count steps above a staff's bottom line: the five lines are positions
    0, 2, 4, 6 and 8, the middle line 4. The treble staff's bottom line is step 37 (E4); the bass
    and pedal staves' is step 25 (G2).

    Pure functions; any thread. */

namespace mv::notation
{
/** Staves of the grand staff, by the hand whose notes they carry. */
constexpr int trebleStaff = 0, bassStaff = 1, pedalStaff = 2;
constexpr int staffCount = 3;

/** The staff of a hand: right on the treble, left on the bass, anything else on the pedal staff. */
constexpr int staffOfHand (int hand) { return hand == 0 ? trebleStaff : hand == 1 ? bassStaff : pedalStaff; }

/** The step number of a staff's bottom line. */
constexpr int bottomLineStep (int staff) { return staff == trebleStaff ? 37 : 25; }

/** The staff position of the middle line and of the top line. */
constexpr int middleLine = 4, topLine = 8;

/** The diatonic step of the natural written for `pitch` with that alteration (-2..2). */
int stepNumber (int pitch, int alteration);

/** The alteration the key signature of `fifths` (-7..7, flats below 0) gives to a natural of
    that step number. */
int keySignatureAlteration (int fifths, int stepNumber);

/** True for the positions of staff lines (and of ledger lines beyond the staff). */
constexpr bool onLine (int position) { return position % 2 == 0; }

int floorDiv (int a, int b);
int floorMod (int a, int b);
} // namespace mv::notation
