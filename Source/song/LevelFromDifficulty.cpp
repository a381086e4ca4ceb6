/*
 * Tests the bounds in rising order: 3.5 gives 1, 3.6 gives 2.
 */
#include "LevelFromDifficulty.h"

namespace mv
{
int levelFromDifficulty (double difficulty)
{
    if (difficulty <= 0.0)
        return 0;
    if (difficulty <= 3.5)
        return 1;
    if (difficulty <= 6.5)
        return 2;
    return 3;
}
} // namespace mv
