#pragma once

/** Reading one entry of a score archive (compressed MusicXML ".mxl" or MuseScore ".mscz").

    An entry is read only when its declared size is at most 64 MiB, and never more than 64 MiB
    is taken from its stream, whatever the archive declares: a small entry that inflates to
    gigabytes is cut. The text is decoded as UTF-8 (decodeScoreText, ScoreFile.h). The two
    functions differ only in their messages. Any thread (one archive per thread). */

#include <juce_core/juce_core.h>

namespace mv::score
{
inline constexpr juce::int64 maxScoreBytes = 64 * 1024 * 1024;

/** The text of entry `index`. Raises ParseFailure with "Archive MXL illisible." for a missing
    entry, "Fichier de l'archive MXL trop gros." for one declared over 64 MiB, "Archive MXL
    illisible : %1" (the entry's name) when its stream cannot be opened. */
juce::String readZipEntryText (juce::ZipFile& archive, int index);

/** The same with "Archive MuseScore illisible ou trop grosse." (missing or too large) and
    "Archive MuseScore illisible : %1" (stream). */
juce::String readMuseScoreEntryText (juce::ZipFile& archive, int index);

/** The entry's stored name as valid text, "\" read as "/". The framework keeps a stored name
    as its raw bytes, and walking a name whose last character is a cut UTF-8 sequence reads past
    its end: every look at an entry name goes through here. */
juce::String archiveEntryName (const juce::ZipFile::ZipEntry& entry);
} // namespace mv::score
