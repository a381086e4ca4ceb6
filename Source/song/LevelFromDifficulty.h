#pragma once

/** The four level classes of the song library.

    A piece's difficulty number (0 when unknown) falls into one of four classes: 0 unknown,
    1 beginner (up to 3.5), 2 intermediate (up to 6.5), 3 advanced; each bound belongs to the
    lower class. The library's level facet and the scoring's timing tolerance both use them.
    Pure; any thread.
*/

namespace mv
{
int levelFromDifficulty (double difficulty);
} // namespace mv
