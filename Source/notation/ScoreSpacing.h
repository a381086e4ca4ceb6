#pragma once

/** How wide a beat must be for the music it holds: the rule that spaces the staff score, the
    editor's line and its pages alike.

    The shortest gap between two onsets of one hand (notes or rests) gets at least the room of a
    head, an accidental and some air (size::shortestGapRoom, 3.5 staff spaces); gaps shorter than
    a thirty-second count as a thirty-second, and a gap before a chord whose notes may carry
    several accidentals gets the room of their further columns too, so that an ornament or a ragged recording cannot
    stretch the score without end. No beat is narrower than size::narrowestBeat, so plain
    quarter-note exercises keep their usual spacing. Each gap counts for the bar it starts in.

    Any thread. */

#include "Engraving.h"

namespace mv::notation
{
/** Steps per beat each bar of the song needs, from bar 0 to the bar of the last note's end.
    `facts` must hold the song's bar length and rests (gatherFacts). Linear in the notes. */
std::vector<float> barSpacingNeeds (const Song& song, const EngravingFacts& facts);

/** Takes anew, in `needs` (barSpacingNeeds of the song before a change, of the same length),
    the needs of the bars a change of the onsets between beats from..to may reach (`facts`
    must hold the changed song's rests), and appends to `changed` the bars whose need moved.
    The result equals barSpacingNeeds of the changed song. False for needs of no bar. */
bool updateBarSpacingNeeds (const Song& song, const EngravingFacts& facts, double from, double to,
                            std::vector<float>& needs, std::vector<BarSpan>& changed);

/** The steps per beat the bars meeting beats from..to need: the largest of their needs. A bar
    that starts at `to` is not one of them. */
float neededStepsPerBeat (const EngravingFacts& facts, double from, double to);
} // namespace mv::notation
