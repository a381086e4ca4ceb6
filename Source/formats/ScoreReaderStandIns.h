#pragma once

/** The MuseScore file reader, as the song library's file opener calls it.

    Stand-in: until the reader itself is built, it refuses every file with
    "Impossible de lire %1". The reader replaces this header and ScoreReaderStandIns.cpp.

    The call reads its own file into its own song: any thread. On failure the song is left
    as it was and error holds a translated message.
*/

#include "song/Song.h"

#include <juce_core/juce_core.h>

namespace mv::score
{
/** A MuseScore file, compressed (".mscz") or not (".mscx"). */
bool readMuseScoreFile (const juce::File& file, Song& song, juce::String& error);
} // namespace mv::score
