#pragma once

/** Reads Luam song files into a Song.

    The entry points never throw: they return true with the song filled, or false with a
    French message (already translated) naming the line and the fault, and the caller's song
    untouched. Files of more than 16 MiB are refused before they are read. A UTF-8 byte order
    mark is skipped.

    Callers: the song library's file opener, the opener of saved takes, the editor's autosave,
    the embedded song collections. Each call reads its own text into its own song and shares
    nothing: any thread.
*/

#include "song/Song.h"

#include <string_view>

namespace mv
{
/** The largest Luam text accepted: 16 MiB. */
inline constexpr size_t maxLuamFileBytes = 16u * 1024u * 1024u;

/** The file's name without extension is the title unless the file gives one. */
bool readLuamFile (const juce::File& file, Song& song, juce::String& error);

bool readLuamData (const char* data, size_t size, const juce::String& name, Song& song, juce::String& error);

/** The text's UTF-8 bytes through readLuamData. */
bool readLuamText (const juce::String& text, const juce::String& name, Song& song, juce::String& error);

/** The reading itself: true, or throws Fail (Fail.h). The song is assigned only at the very
    end of a successful reading.

    A file written in the usual order (the header, then the track and the metre changes, then
    everything else) is read in one pass, each notes statement's exact lines as soon as they
    are parsed; any other file is read in full, its statements parsed a first time for the
    track and the metre, which apply wherever they are written, and a second time for the rest. */
bool readLuam (std::string_view bytes, const juce::String& name, Song& song);

/** The full reading of any file, without the one pass: the same song or the same fault as
    readLuam (tests compare them). */
bool readLuamInFull (std::string_view bytes, const juce::String& name, Song& song);
} // namespace mv
