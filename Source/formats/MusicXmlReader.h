#pragma once

/** Reading MusicXML into a song: plain text (".musicxml", ".xml"), compressed archives (".mxl",
    or any data beginning "PK") and text made by the program itself (score recognition).

    Only the partwise form is read. Each part is walked once by readMusicXmlPart()
    (MusicXmlSteps.h) into an ImportedScore, which the shared flattening (ScoreFlattening.h)
    turns into the song: hands, repeats, ties, pickup. Taken: pitches, lengths, ties, staves,
    fingerings, pedal heel and toe marks, the first tempo, metre and key, chord symbols,
    rehearsal marks, repeats and endings; the title (work title, movement title, else the file
    name) and the composer.

    Every entry point answers true, or false with a translated message in `error`; `song` is
    replaced only on success, and nothing else of the caller's is touched. Archive entry names
    are only ever compared with other entry names: nothing is read from or written to disk
    but the file asked for. No shared state: any thread. */

#include "song/Song.h"

#include <juce_core/juce_core.h>

namespace mv::score
{
/** Loads the file (at most 64 MiB) and reads it as an archive when its extension is "mxl" or
    its data begins "PK", else as text. The file name without extension is the title fallback.
    "Impossible de lire %1" for a file that cannot be loaded; "Archive MXL illisible : %1" (the
    name) for archive data without entries. */
bool readMusicXmlFile (const juce::File& file, Song& song, juce::String& error);

/** Reads a MusicXML document. "XML illisible : %1" when the parser finds no element; the
    guarded parse's and the reading's own messages; "Fichier MusicXML invalide ou trop gros."
    for any other failure (out of memory). */
bool readMusicXmlText (const juce::String& text, const juce::String& fileName, Song& song,
                       juce::String& error);

/** The song of a partwise root; raises ParseFailure ("Format MusicXML « score-timewise » non
    géré ...", "Ce fichier XML n'est pas une partition MusicXML ...", the reading's messages). */
Song readScorePartwise (const juce::XmlElement& root, const juce::String& fileName);

/** The index of the archive's score entry: the first rootfile of "META-INF/container.xml"
    naming an entry, else the first ".xml" or ".musicxml" entry outside "META-INF/"; -1 when
    there is none. Names are compared without regard to case, with "\" read as "/". Raises
    ParseFailure when the container is too large or refused by the guarded parse. */
int findMxlScoreEntry (juce::ZipFile& archive);

/** Reads the score of an opened archive. "Archive MXL sans fichier MusicXML." without a score
    entry; the entry's and the text's messages; "Archive MXL illisible." for any other
    failure. */
bool readMxlArchive (juce::ZipFile& archive, const juce::String& fileName, Song& song, juce::String& error);

/** The same for archive bytes in memory; "Archive MXL illisible : %1" (the file name) when
    they hold no entry (a cut or damaged archive). */
bool readMxlBytes (const void* data, size_t size, const juce::String& fileName, Song& song,
                   juce::String& error);
} // namespace mv::score
