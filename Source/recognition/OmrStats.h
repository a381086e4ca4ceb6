#pragma once

#include <cstdint>
#include <vector>

namespace mv
{
/** Counters of one conversion of model tokens into MusicXML (`tokensToMusicXml`), and the
    measures it had to mend, noted by the import review. A plain value. */
struct OmrStats
{
    /** Measures written. */
    std::int32_t measures = 0;
    /** Pitched notes written (rests, backups and forwards are not counted). */
    std::int32_t notes = 0;
    /** Tokens and events that could not be placed and were dropped. */
    std::int32_t skippedTokens = 0;
    /** Numbers of the measures whose time signature could not be read: the one before stayed
        in force (4/4 at the start). */
    std::vector<std::int32_t> invalidTimeMeasures;
};
} // namespace mv
