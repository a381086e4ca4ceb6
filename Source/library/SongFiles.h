#pragma once

/** The one door through which every song file enters the program: the reader is chosen by the
    file's extension, and the improvisation frame kept beside the file (its ".impro.json"
    companion) is attached to the song.

    loadSongFile touches only the file, a song of its own and the error text: it runs on the
    message thread and on the adding thread alike. The rest is pure; any thread.
*/

#include "song/Song.h"

#include <juce_core/juce_core.h>

namespace mv
{
/** "mid", "midi", "kar", "musicxml", "xml", "mxl", "mscx", "mscz", "ktr", "luam", "luamusic",
    in the order of the chooser pattern. */
const juce::StringArray& songFileExtensions();

/** "*.mid;*.midi;...;*.luamusic" for file choosers. */
juce::String songFileWildcard();

/** True when the file's extension is one of songFileExtensions(), ignoring case. */
bool isSongFile (const juce::File& file);

/** The file beside songFile named like it with its last extension replaced by ".impro.json"
    ("a.b.mid" -> "a.b.impro.json"). Built from the parent folder and the name, so a name such
    as "~menuet.mid" keeps its companion in its own folder. */
juce::File improCompanionOf (const juce::File& songFile);

/** The file named `name` inside folder, taken literally: neither "~" nor separators in the
    name lead anywhere else. An invalid File for an empty folder or name. */
juce::File fileNamedIn (const juce::File& folder, const juce::String& name);

/** Reads a song file of any supported type, then its companion when one exists. On success
    song is replaced; on failure it is untouched and error holds the reader's own message (a
    companion that cannot be read fails the whole opening). */
bool loadSongFile (const juce::File& file, Song& song, juce::String& error);
} // namespace mv
