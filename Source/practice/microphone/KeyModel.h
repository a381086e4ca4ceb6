#pragma once

/** Judges whether a key heard at an onset was struck there: boosted decision trees over what
    the note detector measured of the key at that onset (KeyModel::Feature), fitted
    (tools/micbench/fit-key-judge.py) on the onsets of one sampled piano, in lessons, with wrong
    keys expected beside the played ones, and in free playing, and on voices alone and over it.

    Hand-set thresholds on a key's share, its unique part and its relation to stronger keys
    could not tell a soft key an octave or a tone from a louder one from the shadow that louder
    key casts there; the trees weigh those measures together, and against what the lesson
    expects around the key.

    Pure function of constant tables: nothing allocated, no state.
*/

#include "Trees.h"

namespace mv::mic
{
struct KeyModel
{
    using Node = TreeNode;

    /** The measures of a key, in the order the trees read them. Relative ones, so that they
        carry to another piano and another room: not the key itself, which would let the trees
        learn one piano's registers, nor how many keys the lesson expects, nor whether the
        related keys are expected, which would let them learn how a lesson was made up rather
        than what was played. */
    enum Feature
    {
        longFrame,
        expected,
        share,           // of the free fit
        unique,          // of the free fit
        shareWith,       // in the lesson's reading (0 without one)
        uniqueWith,      // in the lesson's reading
        readingTaken,    // 1 when the lesson's reading was accepted
        readingCost,     // how much worse the lesson's reading fits than the free one
        readingKeys,     // what the expected keys explain in it
        keptShare,       // the share the rules judge on
        keptUnique,      // the unique part the rules judge on
        ruleVerdict,     // 0 not heard, 1 a shadow, 3 heard by the rules
        learned,         // the key's template is the learner's own spectrum
        lowerExcess,     // even excess of the key an octave below
        ownExcess,       // even excess of the key itself
        partialsNew,     // how much of the sound at its first partials is new
        partialsPart,    // the part of the new sound on its first partials
        levelAboveFloor, // dB
        strongest,       // the largest kept share at the onset
        shareOfStrongest,
        relatedShare,                     // ten values: kept shares of the related keys below
        relatedState = relatedShare + 10, // ten values: 1 when heard by the rules
        heardCount = relatedState + 10,   // keys heard by the rules at the onset
        strikeScore,                      // the voice check's linear score of the attack
        featureCount
    };

    /** The related keys, in semitones from the key. */
    static constexpr int relations[10] = { -24, -19, -12, -2, -1, 1, 2, 12, 19, 24 };

    /** The model's log-odds that the key was struck at the onset. */
    static float score (const float* features)
    {
        return sumOfTrees (bias, nodes, roots, treeCount, features);
    }

    /** From these log-odds up a key is heard: one the lesson expects; one it does not expect
        while it expects others; any key in free playing. */
    static const float expectedThreshold;
    static const float unexpectedThreshold;
    static const float freeThreshold;
    static const float bias;
    static const int treeCount;
    static const int roots[];
    static const Node nodes[];
};
} // namespace mv::mic
