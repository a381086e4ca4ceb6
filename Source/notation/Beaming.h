#pragma once

/** The beams of one bar: which eighths and shorter notes are joined, and where the beams run.

    Chords of one staff and one voice are beamed while they follow one another without a gap
    within one beam unit of the time signature (beamUnit); in 4/4 and 2/2 two such groups of
    two plain eighths within one half bar become one group of four. A lone short chord keeps
    its flags, and so do two or three chords that leap further than an octave and a fourth (a
    stride bass and its chord). A group's stems all go one way, chosen by its extreme heads as
    a chord's are.

    The beam runs straight from the first stem to the last. Its slope follows the first and
    last heads, a step of height for each two steps between them, at most one staff space
    (2 steps) over the group, half a step per chord in a group of two or three, and none when an
    inner head reaches beyond both ends. It then sits
    so that the shortest stem is still a full stem long (longer for three beams) and every stem
    reaches the middle line. Sixteenths beside eighths get a partial beam one head wide,
    pointing to the right at the start of a group and to the left elsewhere.

    Pure functions over an EngravedBar being built (Engraving.cpp); any thread. */

#include "Engraving.h"

namespace mv::notation
{
/** Sets chord.beam, the beams' chord ranges and directions, and the stems' directions of the
    beamed chords. Chords must be in onset order, heads not yet placed. */
void groupBeams (EngravedBar& bar, const EngravingFacts& facts);

/** Slopes and places every beam of the bar, its segments, and the stems of its chords. Heads
    must be placed. */
void shapeBeams (EngravedBar& bar);
} // namespace mv::notation
