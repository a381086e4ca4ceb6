/*
 * Builds zip archives in memory and checks which entry the MuseScore archive reader takes as the
 * score, and what it reports when there is none or the bytes are damaged. zipOf packs the entries,
 * titled gives each score a recognisable title, and readArchive passes the bytes on and collects
 * the song or the error. The title "avant" is set before a read, so a failure can be shown to
 * leave the song alone. The MuseScoreFiles tests go through real files instead, to check how
 * extension and leading bytes select the archive route.
 */
#include "MuseScoreTestTexts.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace mv;
using namespace mv::score;
using namespace museScoreTest;

namespace
{
using Entries = std::vector<std::pair<juce::String, juce::String>>; // stored name, text

juce::MemoryBlock zipOf (const Entries& entries)
{
    // The builder takes ownership of each stream and reads it in writeToStream. Entries are stored
    // in the order given, which the rows about the "first .mscx" rely on.
    juce::ZipFile::Builder builder;
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9,
                          name, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// The title goes into the XML unescaped, so it must not contain markup characters.
juce::String titled (const juce::String& title)
{
    return onePiano (measure (chord (60, "whole")), "3.02",
                     "<metaTag name=\"workTitle\">" + title + "</metaTag>");
}

juce::String container (const juce::String& fullPath)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><container><rootfiles><rootfile full-path=\"" + fullPath
           + "\"/></rootfiles></container>";
}

Reading readArchive (const juce::MemoryBlock& bytes)
{
    Reading reading;
    reading.song.title = "avant";
    reading.ok =
        readMuseScoreArchive (bytes.getData(), bytes.getSize(), "Morceau", reading.song, reading.error);
    return reading;
}

TEST (MuseScoreArchive, TheScoreEntryIsFoundAmongTheArchiveEntriesOnly)
{
    // A score on disk that a container path could name if it were ever used as a path.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qp-mscz-outside-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto outside = folder.getChildFile ("outside.mscx");
    ASSERT_TRUE (outside.replaceWithText (titled ("Disque")));

    // The message ends with the display name passed by readArchive, not with a path.
    const auto noScore = "Archive MuseScore sans fichier .mscx : Morceau";
    struct Row
    {
        const char* name;
        Entries entries;
        juce::String result; // title, or the error
    };
    // A container's path is compared with the stored entry names after trimming and without regard
    // to case or slash direction: " SCORES\B.MSCX " finds Scores/b.mscx. If it matches no .mscx
    // entry, or the container cannot be parsed, the first .mscx outside META-INF is used. A path
    // such as ../b.mscx is not reduced to b.mscx, and the full path of outside must give "A", not
    // "Disque".
    const std::vector<Row> rows{
        { "container names the score",
          { { "a.mscx", titled ("A") },
            { "Scores/b.mscx", titled ("B") },
            { "META-INF/container.xml", container ("Scores/b.mscx") } },
          "B" },
        { "container with backslashes and another case",
          { { "a.mscx", titled ("A") },
            { "Scores/b.mscx", titled ("B") },
            { "meta-inf/CONTAINER.xml", container (" SCORES\\B.MSCX ") } },
          "B" },
        { "no container: first .mscx outside META-INF",
          { { "META-INF/x.mscx", titled ("X") },
            { "notes.txt", "texte" },
            { "a.mscx", titled ("A") },
            { "b.mscx", titled ("B") } },
          "A" },
        { "container names a missing entry",
          { { "a.mscx", titled ("A") }, { "META-INF/container.xml", container ("absent.mscx") } },
          "A" },
        { "container names an entry that is not .mscx",
          { { "b.txt", titled ("B") },
            { "a.mscx", titled ("A") },
            { "META-INF/container.xml", container ("b.txt") } },
          "A" },
        { "container path climbing out of the archive",
          { { "a.mscx", titled ("A") },
            { "Scores/b.mscx", titled ("B") },
            { "META-INF/container.xml", container ("../b.mscx") } },
          "A" },
        { "container path naming a file on disk",
          { { "a.mscx", titled ("A") }, { "META-INF/container.xml", container (outside.getFullPathName()) } },
          "A" },
        { "entry stored with a climbing name is read from the archive",
          { { "../haut.mscx", titled ("Haut") } },
          "Haut" },
        { "unreadable container",
          { { "a.mscx", titled ("A") }, { "META-INF/container.xml", "<container" } },
          "A" },
        { "no .mscx entry",
          { { "META-INF/x.mscx", titled ("X") }, { "score.mscz.txt", titled ("T") } },
          noScore },
        { "empty archive", {}, noScore },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto reading = readArchive (zipOf (row.entries));
        // A row does not say whether the read should succeed; its result does. An unexpected
        // failure compares an error message with a title such as "A" and so fails the row.
        if (reading.ok)
            EXPECT_EQ (reading.song.title, row.result);
        else
        {
            EXPECT_EQ (reading.error, row.result);
            EXPECT_EQ (reading.song.title, "avant");
        }
    }
    folder.deleteRecursively();
}

TEST (MuseScoreArchive, DamagedArchivesAndEntriesGiveMessages)
{
    // Begins with the signature of a zip entry but has no directory of entries, so it gets the
    // same message as an archive without a score.
    const juce::String garbage = "PK\x03\x04 not really a zip";
    const auto readBytes = [] (const void* data, size_t size)
    {
        Reading reading;
        reading.song.title = "avant";
        reading.ok = readMuseScoreArchive (data, size, "Morceau", reading.song, reading.error);
        return reading;
    };

    const auto notZip = readBytes (garbage.toRawUTF8(), (size_t) garbage.getNumBytesAsUTF8());
    EXPECT_FALSE (notZip.ok);
    EXPECT_EQ (notZip.error, "Archive MuseScore sans fichier .mscx : Morceau");

    const auto notXml = readArchive (zipOf ({ { "a.mscx", "bonjour" } }));
    EXPECT_FALSE (notXml.ok);
    EXPECT_TRUE (notXml.error.startsWith ("XML illisible : ")) << notXml.error;
    EXPECT_EQ (notXml.song.title, "avant");

    // Stored names ending in a cut UTF-8 sequence do not hide the score (of every length, so
    // that one of them ends right at the end of its memory).
    for (int length = 1; length <= 24; ++length)
    {
        SCOPED_TRACE (length);
        // The last two bytes, XY, are placeholders that are overwritten in the finished zip, since
        // a name with a broken sequence could not go through juce::String unchanged.
        const auto marker = std::string (length, 'n') + "XY";
        auto badName = zipOf ({ { juce::String (marker), "texte" }, { "a.mscx", titled ("A") } });
        auto* bytes = static_cast<char*> (badName.getData());
        // A zip holds the name twice, before the entry's data and in the directory at the end, so
        // the loop goes on after a match. Replacing bytes one for one keeps the stored sizes and
        // offsets valid. 0xE6 opens a three-byte sequence and 0xB5 is its second byte; the third
        // is missing.
        for (size_t i = 0; i + marker.size() <= badName.getSize(); ++i)
            if (std::string_view (bytes + i, marker.size()) == marker)
            {
                bytes[i + marker.size() - 2] = '\xe6';
                bytes[i + marker.size() - 1] = '\xb5';
            }
        const auto cutName = readArchive (badName);
        EXPECT_TRUE (cutName.ok) << cutName.error;
        EXPECT_EQ (cutName.song.title, "A");
    }

    // A cut archive: the entry's data ends early.
    auto cut =
        zipOf ({ { "a.mscx", titled ("A") + juce::String::repeatedString ("<!-- remplissage -->", 500) } });
    // The zip's directory sits at the end and is lost with the second half. The checks ask for a
    // failure and an unchanged song, not for a particular message.
    cut.setSize (cut.getSize() / 2);
    const auto truncated = readArchive (cut);
    EXPECT_FALSE (truncated.ok);
    EXPECT_EQ (truncated.song.title, "avant");
}

class MuseScoreFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new identifier for each test keeps simultaneous runs out of each other's folders.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("qp-mscz-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }
    void TearDown() override { folder.deleteRecursively(); }

    Reading readFile (const juce::File& file)
    {
        Reading reading;
        reading.song.title = "avant";
        reading.ok = readMuseScoreFile (file, reading.song, reading.error);
        return reading;
    }

    juce::File folder;
};

TEST_F (MuseScoreFiles, ExtensionOrLeadingPkChoosesTheArchive)
{
    const auto zipped = zipOf ({ { "Partition.mscx", onePiano (measure (chord (60, "whole"))) } });
    const auto compressed = folder.getChildFile ("Valse.mscz");
    ASSERT_TRUE (compressed.replaceWithData (zipped.getData(), zipped.getSize()));
    const auto misnamed = folder.getChildFile ("Gavotte.mscx");
    ASSERT_TRUE (misnamed.replaceWithData (zipped.getData(), zipped.getSize()));
    const auto plain = folder.getChildFile ("Menuet.MSCX");
    ASSERT_TRUE (plain.replaceWithText (onePiano (measure (chord (62, "whole")))));
    const auto plainNamedMscz = folder.getChildFile ("Bourree.mscz");
    ASSERT_TRUE (plainNamedMscz.replaceWithText (onePiano (measure (chord (62, "whole")))));

    // None of the scores has a title, so the file name without its extension is used. Gavotte.mscx
    // is a zip behind the wrong extension and is recognised by its first bytes. Bourree.mscz is
    // plain XML, but its extension sends it to the archive reader, which finds no score. Menuet
    // shows that the extension's case does not matter.
    const std::vector<std::pair<juce::File, juce::String>> rows{
        { compressed, "Valse" },
        { misnamed, "Gavotte" },
        { plain, "Menuet" },
        { plainNamedMscz, "Archive MuseScore sans fichier .mscx : Bourree" },
        { folder.getChildFile ("absent.mscx"),
          "Impossible de lire " + folder.getChildFile ("absent.mscx").getFullPathName() },
    };
    for (const auto& [file, result] : rows)
    {
        SCOPED_TRACE (file.getFileName());
        const auto reading = readFile (file);
        if (reading.ok)
            EXPECT_EQ (reading.song.title, result);
        else
        {
            EXPECT_EQ (reading.error, result);
            EXPECT_EQ (reading.song.title, "avant");
        }
    }
}
} // namespace
