#pragma once

/** Loading a score file for the readers: at most 64 MiB read whole into memory, then told
    apart as an archive or a plain document.

    The data is an archive when the file's extension is the format's compressed one ("mxl",
    "mscz"; compared ignoring case) or when it begins with "PK", whatever the extension.
    Otherwise the readers decode it with decodeScoreText(). The file name without extension
    travels with the data as the title fallback. Any thread. */

#include <juce_core/juce_core.h>

namespace mv::score
{
struct ScoreFileData
{
    juce::MemoryBlock bytes;
    bool isArchive = false;
    juce::String name; // file name without extension
};

/** Reads the file. False with "Impossible de lire %1" (the full path) when it does not exist,
    is larger than 64 MiB or cannot be read; `data` is then unspecified. */
bool loadScoreFile (const juce::File& file, const juce::String& compressedExtension, ScoreFileData& data,
                    juce::String& error);

/** UTF-8 bytes to text: a leading byte-order mark is dropped, and bytes that are not valid
    UTF-8 become U+FFFD, so the text is always valid whatever the file holds. */
juce::String decodeScoreText (const void* bytes, size_t size);
} // namespace mv::score
