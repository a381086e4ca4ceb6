/*
 * Gets MuseScore score text out of a file, an archive or a string and hands it to the score
 * reader. Each way in ends at readMuseScoreText: a file is sorted into archive or plain text, an
 * archive is searched for its score entry, and the text is then parsed. Each stage runs inside its
 * own import guard, and the next starts only if the one before succeeded. The caller's song is
 * assigned in one place, after the whole score has been read.
 */
#include "MuseScoreFile.h"

#include "ImportGuard.h"
#include "ImportXml.h"
#include "MuseScoreReader.h"
#include "ParseFailure.h"
#include "ScoreArchive.h"
#include "ScoreFile.h"
#include "XmlLookup.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"

#include <map>

namespace mv::score
{
namespace
{
/** Index of the score entry, or -1. Names are compared with "\" read as "/" and without
    regard to case; a name given by the container is only ever looked up in this table. */
int findScoreEntry (juce::ZipFile& archive)
{
    // With two entries whose names differ only in case, emplace keeps the first and ignores the
    // later one.
    std::map<juce::String, int> entries; // lower-cased name -> first entry of that name
    for (int i = 0; i < archive.getNumEntries(); ++i)
        entries.emplace (text::toLowerCase (archiveEntryName (*archive.getEntry (i))), i);

    const auto entryNamed = [&entries] (const juce::String& name)
    {
        const auto found = entries.find (text::toLowerCase (name));
        return found == entries.end() ? -1 : found->second;
    };

    if (const auto container = entryNamed ("META-INF/container.xml"); container >= 0)
    {
        const auto parsed = parseXml (readMuseScoreEntryText (archive, container));
        // A container that can't be parsed or has no rootfiles is no error: the search goes on
        // with the entry names below.
        if (parsed.root != nullptr)
            if (const auto* rootfiles = firstChildNamed (*parsed.root, "rootfiles"))
                for (const auto* rootfile : rootfiles->getChildIterator())
                {
                    if (!isNamed (*rootfile, "rootfile"))
                        continue;
                    const auto path =
                        rootfile->getStringAttribute ("full-path").replaceCharacter ('\\', '/').trim();
                    // A listed path that is not a score, or that names no entry of the archive, is
                    // passed over and the next rootfile is tried.
                    if (text::toLowerCase (path).endsWith (".mscx"))
                        if (const auto index = entryNamed (path); index >= 0)
                            return index;
                }
    }

    // Without a usable container the first match in archive order is taken.
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto name = text::toLowerCase (archiveEntryName (*archive.getEntry (i)));
        if (!name.startsWith ("meta-inf/") && name.endsWith (".mscx"))
            return i;
    }
    return -1;
}
} // namespace

bool readMuseScoreText (const juce::String& text, const juce::String& fileName, Song& song,
                        juce::String& error)
{
    // Needed beside the guard's own answer: unreadable XML leaves the lambda by a plain return,
    // which is not a failure to the guard.
    bool read = false;
    const auto finished = runImportGuarded (ImportEntry::museScoreText, error,
                                            [&]
                                            {
                                                const auto parsed = parseXml (text);
                                                if (parsed.root == nullptr)
                                                {
                                                    error = unreadableXmlMessage (parsed.error);
                                                    return;
                                                }
                                                MuseScoreReader reader;
                                                // Held apart from the caller's song, so a failure
                                                // halfway through the reading leaves that one
                                                // untouched.
                                                auto result =
                                                    readMuseScoreRoot (reader, *parsed.root, fileName);
                                                song = std::move (result);
                                                read = true;
                                            });
    return finished && read;
}

bool readMuseScoreArchive (const void* bytes, size_t size, const juce::String& fileName, Song& song,
                           juce::String& error)
{
    juce::String text;
    const auto found = runImportGuarded (
        ImportEntry::museScoreArchive, error,
        [&]
        {
            // The stream reads the caller's bytes without copying them, so they must stay valid
            // during the call. The archive object owns the stream and deletes it.
            juce::ZipFile archive (new juce::MemoryInputStream (bytes, size, false), true);
            const auto index = findScoreEntry (archive);
            if (index < 0)
                fail (i18n::translateWithArgs ("Archive MuseScore sans fichier .mscx : %1", { fileName }));
            text = readMuseScoreEntryText (archive, index);
        });
    // Parsing stays outside the guarded block above, because readMuseScoreText sets up a guard of
    // its own.
    return found && readMuseScoreText (text, fileName, song, error);
}

bool readMuseScoreFile (const juce::File& file, Song& song, juce::String& error)
{
    ScoreFileData data;
    if (!loadScoreFile (file, "mscz", data, error))
        return false;
    if (data.isArchive)
        return readMuseScoreArchive (data.bytes.getData(), data.bytes.getSize(), data.name, song, error);

    juce::String text;
    // Decoding is guarded separately, and && keeps a failed decoding from being parsed as empty
    // text.
    return runImportGuarded (ImportEntry::museScoreText, error,
                             [&] { text = decodeScoreText (data.bytes.getData(), data.bytes.getSize()); })
           && readMuseScoreText (text, data.name, song, error);
}
} // namespace mv::score
