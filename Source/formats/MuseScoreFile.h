#pragma once

/** Reading MuseScore files into a song: plain ".mscx" text or a compressed ".mscz" archive
    (or any data beginning "PK"), format versions 2 and later.

    Each entry point answers true, with the song moved into `song`, or false with a translated
    French message in `error` and `song` untouched. Nothing is thrown out of them. The song
    library's file opener calls readMuseScoreFile for "mscx;mscz". Any thread, one reading per
    call; nothing is shared between calls. */

#include "song/Song.h"

#include <juce_core/juce_core.h>

namespace mv::score
{
/** Loads the file (at most 64 MiB; "mscz" or data beginning "PK" is an archive) and reads it,
    with the file name without extension as the title fallback. */
bool readMuseScoreFile (const juce::File& file, Song& song, juce::String& error);

/** Finds the score in the archive (the ".mscx" named by "META-INF/container.xml", else the
    first ".mscx" entry outside "META-INF/") and reads its text. Entry names are only looked
    up among the archive's own entries, never used as paths. No score entry gives "Archive
    MuseScore sans fichier .mscx : %1" with `fileName`. */
bool readMuseScoreArchive (const void* bytes, size_t size, const juce::String& fileName, Song& song,
                           juce::String& error);

/** Parses the text (guarded: nesting, internal DOCTYPE subsets) and reads the score;
    `fileName` is the title when the document names none. */
bool readMuseScoreText (const juce::String& text, const juce::String& fileName, Song& song,
                        juce::String& error);
} // namespace mv::score
