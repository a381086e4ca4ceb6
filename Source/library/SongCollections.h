#pragma once

/** The two song collections the executable carries: the beginner course and the traditional
    songs, read from their embedded Luam texts.

    builtInCollections runs on the message thread when the main screen is built; the rest is
    pure and runs anywhere.
*/

#include "song/Song.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace mv
{
struct SongCollection
{
    juce::String name; ///< translated when the collection is built
    std::vector<Song> songs;
};

/** Data and size of an embedded resource by its name; nullptr when it does not hold it. */
using ResourceLookup = std::function<const char*(const char* resourceName, int& dataSizeInBytes)>;

/** "Cours débutant" (8 songs), then "Morceaux traditionnels" (6), made anew at each call. */
std::vector<SongCollection> builtInCollections();

/** One collection: the listed files whose resource the lookup finds, in file-name order, each
    titled after its file name. Missing resources and songs that cannot be read are left out
    without a message. frenchName is translated. */
SongCollection readEmbeddedCollection (const char* frenchName, int fileCount,
                                       const char* const* resourceNames, const char* const* fileNames,
                                       const ResourceLookup& lookup);

/** "01-StartWithMiddleC.luam" -> "01. Start With Middle C"; "Frere_Jacques.luam" ->
    "Frere Jacques". */
juce::String titleFromResourceName (const juce::String& fileName);
} // namespace mv
