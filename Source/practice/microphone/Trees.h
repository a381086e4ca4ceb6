#pragma once

/** Boosted decision trees as the fitting tools under tools/micbench write them: one flat table
    of nodes, the index of each tree's root, and the sum of the leaves a feature vector reaches.
    Reading them allocates nothing and locks nothing, so they may run on the reading thread.
*/

namespace mv::mic
{
struct TreeNode
{
    int feature; // -1 for a leaf
    float threshold;
    int left, right;
    float value;
};

/** bias plus the leaf value each of the count trees rooted at roots gives features. */
inline float sumOfTrees (float bias, const TreeNode* nodes, const int* roots, int count,
                         const float* features)
{
    float sum = bias;

    for (int t = 0; t < count; ++t)
    {
        int n = roots[t];

        while (nodes[n].feature >= 0)
            n = features[nodes[n].feature] <= nodes[n].threshold ? nodes[n].left : nodes[n].right;

        sum += nodes[n].value;
    }

    return sum;
}
} // namespace mv::mic
