#pragma once

#include <cstdint>

namespace mv
{
/** Counters of one conversion of model tokens into MusicXML (`tokensToMusicXml`), shown by the
    import review. A plain value. */
struct OmrStats
{
    /** Measures written. */
    std::int32_t measures = 0;
    /** Pitched notes written (rests, backups and forwards are not counted). */
    std::int32_t notes = 0;
    /** Tokens and events that could not be placed and were dropped. */
    std::int32_t skippedTokens = 0;
};
} // namespace mv
