#pragma once

/** The rests the score views draw for one hand: the gaps between its notes filled bar by bar
    with whole-bar, half, quarter, eighth and sixteenth rests.

    Bounded for damaged songs: at most 500,000 rests (beyond that, none at all) and nothing when
    a gap is longer than 80,000 beats, so a view can neither loop nor exhaust memory. Linear in
    the number of notes after one sort. Any thread. */

#include "Song.h"

namespace mv
{
/** The most rests written for one song: beyond that, none at all. */
inline constexpr size_t maxRestMarks = 500000;

struct RestMark
{
    enum Kind
    {
        wholeBar = 0,
        half = 1,
        quarter = 2,
        eighth = 3,
        sixteenth = 4
    };

    double beat = 0.0;   // absolute start
    double length = 0.0; // quarter beats
    int32_t hand = 0;    // the hand asked for
    int32_t kind = wholeBar;
    /** 0 for the hand's only line; 1 the upper and 2 the lower of two voices in one staff. */
    int32_t voice = 0;

    bool operator== (const RestMark&) const = default;
};

/** The rests of hand 0, 1 or 2, from the bar of its first note to the end of the bar of its
    last note, in order. */
std::vector<RestMark> restsForHand (const Song& song, int hand);

/** Appends the rests that fill from..to (beats, split at the bar lines of bars `barLength`
    long) for that hand and voice: a whole bar gets a whole-bar rest, anything else the rests
    of the sixteenth grid. False, with nothing more appended, once `out` holds 500,000 rests. */
bool appendRests (std::vector<RestMark>& out, double from, double to, double barLength, int hand,
                  int voice = 0);
} // namespace mv
