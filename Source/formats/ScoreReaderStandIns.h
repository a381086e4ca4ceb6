#pragma once

/** The MusicXML and MuseScore file readers, as the song library's file opener calls them.

    Stand-ins: until the readers themselves are built, both refuse every file with
    "Impossible de lire %1". The readers replace this header and ScoreReaderStandIns.cpp.

    Each call reads its own file into its own song: any thread. On failure the song is left
    as it was and error holds a translated message.
*/

#include "song/Song.h"

#include <juce_core/juce_core.h>

namespace mv::score
{
/** A MusicXML file, or a compressed one (".mxl", or data starting with "PK"). */
bool readMusicXmlFile (const juce::File& file, Song& song, juce::String& error);

/** A MuseScore file, compressed (".mscz") or not (".mscx"). */
bool readMuseScoreFile (const juce::File& file, Song& song, juce::String& error);
} // namespace mv::score
