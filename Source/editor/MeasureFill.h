#pragma once

/** The measure-fill check of the score editor: bars that are too full (a hand needs more
    voices at once than a staff can hold: notes that start together are a chord, a note that
    starts under a sounding one is a further voice) or incomplete (part of the bar holds neither
    a note nor a rest that can be written), per hand. The status line shows the first finding and
    counts the others; it runs at every refresh, so it is linear in the notes after one sort.

    Pure functions; any thread. */

#include "song/Song.h"

#include <cstdint>
#include <vector>

namespace mv::editor
{
struct MeasureIssue
{
    enum Kind
    {
        incomplete = 0,
        tooFull = 1
    };

    int32_t bar = 0;  ///< from 0
    int32_t hand = 0; ///< 0 right hand, 1 left hand, 2 pedals
    int32_t kind = incomplete;
    double amount = 0.0; ///< beats missing (incomplete) or beats of overlap (too full)

    bool operator== (const MeasureIssue&) const = default;
};

/** The findings by bar, then hand; in one bar and hand the incomplete one first. */
std::vector<MeasureIssue> measureFill (const Song& song);

/** "Mesure 3 trop pleine", "Mesure 2 incomplète (il manque une noire)" (translated). */
juce::String measureFillMessage (const MeasureIssue& issue);

/** The name of a length ("une noire pointée") or its number of beats with a point and at most
    three decimals ("3.667 temps"), translated. */
juce::String beatsText (double beats);
} // namespace mv::editor
