/*
 * Checks that a difficulty equal to a class's upper bound stays in that class: 3.5 gives 1, 3.6
 * gives 2.
 */
#include "song/LevelFromDifficulty.h"

#include <gtest/gtest.h>

TEST (LevelFromDifficulty, BoundsBelongToTheLowerClass)
{
    const std::pair<double, int> cases[] = { { -1.0, 0 }, { 0.0, 0 }, { 0.1, 1 },  { 3.5, 1 },
                                             { 3.6, 2 },  { 6.5, 2 }, { 6.51, 3 }, { 7.0, 3 } };
    for (const auto& [difficulty, level] : cases)
        EXPECT_EQ (mv::levelFromDifficulty (difficulty), level) << difficulty;
}
