#pragma once

/** A second opinion on whether a key heard at an onset was struck or sung or spoken: boosted
    decision trees over the voice check's measures (StrikeCheck::Measures), the frame the key
    was decided on, whether it was sounding already and the key itself.

    The linear score weighs each measure alone; a voice and a piano differ in how the measures
    go together (a busy room is speech before a voice, but also before a key struck while
    someone talks; a slow rise is a vowel after silence, not after a chord). The trees were
    fitted (tools/micbench/fit-voice-check.py) on one sampled piano's onsets, alone and with
    speech under it, against many synthetic voices, speaking and singing, alone and over that
    piano.

    Pure function of constant tables: nothing allocated, no state.
*/

#include "Trees.h"

namespace mv::mic
{
struct StrikeModel
{
    using Node = TreeNode;

    /** The model's log-odds that the key was struck. features: the nine measures in the order
        of StrikeCheck::Measures, then 1 for the long frame, 1 when the key was sounding, and
        the key. */
    static float score (const float* features)
    {
        return sumOfTrees (bias, nodes, roots, treeCount, features);
    }

    static constexpr int featureCount = 12;
    /** The trees do not overrule the linear score from this score up (a sudden attack out of a
        quiet room that neither swells nor moves after), nor for a sound that rose this far in
        one hop: the voices they were fitted on often rose out of digital silence, and a key
        struck in a very quiet room rises as far. */
    static constexpr float sureScore = 5.0f;
    static constexpr float silentRoomAttackDb = 50.0f;
    /** A key the linear score keeps is dropped below keepThreshold; a key it drops is kept from
        rescueThreshold up. */
    static const float keepThreshold;
    static const float rescueThreshold;
    /** While someone is talking, a key the lesson expects is let through from this score up
        however low its linear score: a key struck under a voice. */
    static const float talkingThreshold;
    static const float bias;
    static const int treeCount;
    static const int roots[];
    static const Node nodes[];
};
} // namespace mv::mic
