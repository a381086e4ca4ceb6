/*
 * Reads MusicXML, plain or zipped, into a Song. A file is loaded and sent down one of two paths:
 * an archive is opened, its score entry found and its text extracted, while plain bytes are
 * decoded directly. Both paths end in readMusicXmlText, which parses the text and has
 * readScorePartwise build the song. Opening, extracting and parsing each run inside
 * runImportGuarded, whose false result is handed up with `error`, and the caller's song is
 * replaced only once everything has succeeded.
 */
#include "MusicXmlReader.h"

#include "ImportGuard.h"
#include "ImportXml.h"
#include "MusicXmlSteps.h"
#include "ParseFailure.h"
#include "ScoreArchive.h"
#include "ScoreFile.h"
#include "ScoreFlattening.h"
#include "XmlLookup.h"
#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"

#include <unordered_map>

namespace mv::score
{
namespace
{
/** An entry name as the lookups compare it: "\" read as "/". */
juce::String entryPath (const juce::String& name) { return name.replaceCharacter ('\\', '/'); }

/** The first entry per name, without regard to case: one pass over the archive, so a container
    listing many root files costs no more than its length. */
std::unordered_map<juce::String, int> entriesByName (const juce::ZipFile& archive)
{
    // The value is the entry's index in the archive. emplace leaves an existing key alone, which
    // is what makes the first of two equal names win.
    std::unordered_map<juce::String, int> byName;
    for (int i = 0; i < archive.getNumEntries(); ++i)
        if (const auto* entry = archive.getEntry (i))
            byName.emplace (text::toLowerCase (archiveEntryName (*entry)), i);
    return byName;
}

/** The composer's name: line breaks become spaces. */
juce::String oneLine (const juce::String& text)
{
    // The pair is replaced first so that a Windows line break becomes one space, not two. The
    // second call then maps a lone CR or LF to a space, one for each character of its list.
    return text.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ").trim();
}
} // namespace

Song readScorePartwise (const juce::XmlElement& root, const juce::String& fileName)
{
    // Tested before the general check so that this known layout gets advice on how to export it
    // instead of being called a non-score.
    if (isNamed (root, "score-timewise"))
        fail (tr ("Format MusicXML « score-timewise » non géré : exportez la partition en « partwise »."));
    if (!isNamed (root, "score-partwise"))
        fail (tr ("Ce fichier XML n'est pas une partition MusicXML (score-partwise attendu)."));

    ImportedScore score;
    // Parts keep their document order, and each is read with the earlier ones already stored in
    // `score`.
    for (const auto* child : root.getChildIterator())
        if (isNamed (*child, "part"))
            score.parts.push_back (readMusicXmlPart (*child, score));

    juce::String title;
    if (const auto* work = firstChildNamed (root, "work"))
        title = childText (*work, "work-title");
    // An empty title counts as a missing one, so the search goes on from work-title to
    // movement-title and then to the file name.
    if (title.isEmpty())
        title = childText (root, "movement-title");
    if (title.isEmpty())
        title = fileName;

    auto song = flattenImportedScore (score, title, tr ("Aucune note dans ce fichier MusicXML."));

    if (const auto* identification = firstChildNamed (root, "identification"))
    {
        for (const auto* creator : identification->getChildIterator())
        {
            // Creators of other types, such as a lyricist, are passed over. The first composer
            // ends the search, so later ones are ignored.
            if (isNamed (*creator, "creator")
                && creator->getStringAttribute ("type").equalsIgnoreCase ("composer"))
            {
                song.composer = oneLine (creator->getAllSubText());
                break;
            }
        }
    }
    return song;
}

bool readMusicXmlText (const juce::String& text, const juce::String& fileName, Song& song,
                       juce::String& error)
{
    // The song is built in a local, so a failure halfway leaves the caller's `song` as it was.
    Song result;
    const bool ok = runImportGuarded (ImportEntry::musicXmlText, error,
                                      [&]
                                      {
                                          const auto parsed = parseXml (text);
                                          if (parsed.root == nullptr)
                                              fail (unreadableXmlMessage (parsed.error));
                                          result = readScorePartwise (*parsed.root, fileName);
                                      });
    if (ok)
        song = std::move (result);
    return ok;
}

// Returns an entry index, or -1 when nothing fits. The container's list is tried first; if it is
// missing, cannot be parsed or names no existing entry, the archive is scanned by file extension
// instead.
int findMxlScoreEntry (juce::ZipFile& archive)
{
    const auto byName = entriesByName (archive);

    if (const auto container = byName.find ("meta-inf/container.xml"); container != byName.end())
    {
        const auto parsed = parseXml (readZipEntryText (archive, container->second));
        if (parsed.root != nullptr)
        {
            if (const auto* rootFiles = firstChildNamed (*parsed.root, "rootfiles"))
            {
                for (const auto* rootFile : rootFiles->getChildIterator())
                {
                    if (!isNamed (*rootFile, "rootfile"))
                        continue;
                    const auto path = entryPath (rootFile->getStringAttribute ("full-path")).trim();
                    if (path.isEmpty())
                        continue;
                    // Only ever a key among the entries: "../x", "/x" or "~x" simply name none.
                    if (const auto found = byName.find (text::toLowerCase (path)); found != byName.end())
                        return found->second;
                }
            }
        }
    }

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        if (entry == nullptr)
            continue;
        const auto name = text::toLowerCase (archiveEntryName (*entry));
        // The container itself ends in ".xml", so without this test the scan could return it as
        // the score. Names ending in "/" are folders.
        if (name.startsWith ("meta-inf/") || name.endsWithChar ('/'))
            continue;
        if (name.endsWith (".xml") || name.endsWith (".musicxml"))
            return i;
    }
    return -1;
}

bool readMxlArchive (juce::ZipFile& archive, const juce::String& fileName, Song& song, juce::String& error)
{
    juce::String text;
    // Only the search and the extraction are guarded here, since readMusicXmlText has a guard of
    // its own. `text` is declared outside so that it outlives the lambda.
    if (!runImportGuarded (ImportEntry::mxlArchive, error,
                           [&]
                           {
                               const auto index = findMxlScoreEntry (archive);
                               if (index < 0)
                                   fail (tr ("Archive MXL sans fichier MusicXML."));
                               text = readZipEntryText (archive, index);
                           }))
        return false;
    return readMusicXmlText (text, fileName, song, error);
}

bool readMxlBytes (const void* data, size_t size, const juce::String& fileName, Song& song,
                   juce::String& error)
{
    std::unique_ptr<juce::ZipFile> archive;
    if (!runImportGuarded (
            ImportEntry::mxlArchive, error,
            [&]
            {
                // The stream reads `data` in place without copying it, so the bytes must stay
                // valid until this function returns. The final `true` makes the archive own and
                // delete the stream.
                archive =
                    std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (data, size, false), true);
                // juce::ZipFile reports no error for bytes that are not a zip; it just has no
                // entries. An archive that is really empty is refused by the same test.
                if (archive->getNumEntries() == 0)
                    fail (i18n::translateWithArgs ("Archive MXL illisible : %1", { fileName }));
            }))
        return false;
    return readMxlArchive (*archive, fileName, song, error);
}

bool readMusicXmlFile (const juce::File& file, Song& song, juce::String& error)
{
    ScoreFileData data;
    if (!loadScoreFile (file, "mxl", data, error))
        return false;
    // The loaded data decides the path here, not the file's extension. `data` lives until the
    // return, which keeps the uncopied bytes valid while the archive is read.
    if (data.isArchive)
        return readMxlBytes (data.bytes.getData(), data.bytes.getSize(), data.name, song, error);
    return readMusicXmlText (decodeScoreText (data.bytes.getData(), data.bytes.getSize()), data.name, song,
                             error);
}
} // namespace mv::score
