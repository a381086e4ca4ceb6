/*
 * Checks the way from a score on disk, or from one entry of a zip, to decoded text. The zips are
 * made in memory by makeZip and opened through juce::ZipFile, while the loading tests write real
 * files that TempFile deletes again. The two kinds of refusal differ: the entry readers throw
 * ParseFailure, which failureOf turns into text, and loadScoreFile returns false and fills an
 * error string. The byte limit maxScoreBytes is shared by both paths and is tested on either side
 * of the boundary.
 */
#include "formats/ScoreFile.h"
#include "formats/ParseFailure.h"
#include "formats/ScoreArchive.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace mv;
using namespace mv::score;

namespace
{
struct Entry
{
    juce::String name;
    juce::MemoryBlock data;
};

/** A zip made in memory; `declaredSize`, when given, replaces the uncompressed size that the
    central directory states for the first entry. */
juce::MemoryBlock makeZip (const std::vector<Entry>& entries, std::optional<uint32_t> declaredSize = {})
{
    juce::ZipFile::Builder builder;
    // The builder takes over each stream and deletes it. The streams keep their own copy of the
    // data, and the default Time gives the entries a fixed date.
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.data, true), 9, e.name, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    auto zip = out.getMemoryBlock();

    if (declaredSize)
    {
        auto* bytes = static_cast<uint8_t*> (zip.getData());
        // A central directory header begins with P, K, 1, 2 and holds the uncompressed size as
        // four little-endian bytes at offset 24. The bound i + 28 keeps the last byte written, i +
        // 27, inside the block.
        for (size_t i = 0; i + 28 < zip.getSize(); ++i)
        {
            if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            {
                juce::ByteOrder::littleEndianInt (bytes + i + 24); // layout check only
                for (int b = 0; b < 4; ++b)
                    bytes[i + 24 + (size_t) b] = (uint8_t) (*declaredSize >> (8 * b));
                break;
            }
        }
    }
    return zip;
}

juce::MemoryBlock text (const char* t) { return juce::MemoryBlock (t, std::strlen (t)); }

// Returns a marker text when nothing is thrown, so a call that wrongly succeeds shows up as a
// plain string mismatch. Exceptions of other types pass through to GoogleTest.
juce::String failureOf (const std::function<void()>& work)
{
    try
    {
        work();
    }
    catch (const ParseFailure& failure)
    {
        return failure.message;
    }
    return "(no failure)";
}

using EntryReader = juce::String (*) (juce::ZipFile&, int);

// Puts two readers with the same signature through the same checks. The MuseScore reader uses one
// sentence for both refusals, so its two message fields are equal.
struct ArchiveTwin
{
    const char* what;
    EntryReader read;
    const char* missing;
    const char* tooLarge;
};

TEST (ScoreArchive, BothTwinsReadWithinTheLimitAndRefuseWithTheirOwnWords)
{
    const std::vector<ArchiveTwin> twins{
        { "MusicXML", &readZipEntryText, "Archive MXL illisible.", "Fichier de l'archive MXL trop gros." },
        { "MuseScore", &readMuseScoreEntryText, "Archive MuseScore illisible ou trop grosse.",
          "Archive MuseScore illisible ou trop grosse." },
    };

    for (const auto& twin : twins)
    {
        SCOPED_TRACE (twin.what);
        {
            auto zipData = makeZip ({ { "score.xml", text ("<a>\xc3\xa9</a>") } });
            juce::ZipFile zip (new juce::MemoryInputStream (zipData, true), true);
            EXPECT_EQ (twin.read (zip, 0), utf8 ("<a>\xc3\xa9</a>"));
            // The zip has one entry, so 1 is just past the end and -1 just before the start.
            EXPECT_EQ (failureOf ([&] { twin.read (zip, 1); }), utf8 (twin.missing));
            EXPECT_EQ (failureOf ([&] { twin.read (zip, -1); }), utf8 (twin.missing));
        }
        // The real content is four bytes long, so the refusal can come only from the declared
        // size. 0xffffffff would become -1 if it were held in a signed 32-bit integer.
        for (const uint32_t declared : { (uint32_t) maxScoreBytes + 1, 0xffffffffu })
        {
            auto zipData = makeZip ({ { "score.xml", text ("<a/>") } }, declared);
            juce::ZipFile zip (new juce::MemoryInputStream (zipData, true), true);
            EXPECT_EQ (failureOf ([&] { twin.read (zip, 0); }), utf8 (twin.tooLarge)) << declared;
        }
    }
}

TEST (ScoreArchive, AnEntryInflatingPastTheLimitIsCut)
{
    juce::MemoryBlock huge ((size_t) maxScoreBytes + 4096, false);
    huge.fillWith ('a');
    // The directory declares exactly the limit, so the size check passes, but the data inflates to
    // 4096 bytes more. Each 'a' is one byte in UTF-8, so the length of the text shows where
    // reading stopped.
    const auto zipData = makeZip ({ { "score.mscx", huge } }, (uint32_t) maxScoreBytes);
    juce::ZipFile zip (new juce::MemoryInputStream (zipData, true), true);
    EXPECT_EQ ((juce::int64) readMuseScoreEntryText (zip, 0).getNumBytesAsUTF8(), maxScoreBytes);
}

struct TempFile
{
    // createTempFile only picks an unused name, so a test must call create() before it relies on
    // the file being there.
    juce::File file;
    explicit TempFile (const juce::String& extension)
        : file (juce::File::createTempFile (extension))
    {
    }
    ~TempFile() { file.deleteFile(); }
};

TEST (ScoreFile, LoadingTellsArchivesFromPlainDocuments)
{
    struct Case
    {
        const char* extension;
        const char* content;
        bool archive;
    };
    // Either the extension, in any case, or the leading signature bytes make a file an archive;
    // the content need not be a valid zip. A lone "P" is too short for the signature, and an empty
    // file still loads.
    const std::vector<Case> cases{
        { ".musicxml", "<score-partwise/>", false },
        { ".musicxml", "PK\x03\x04 anything", true },
        { ".MXL", "not really a zip", true },
        { ".mscx", "P", false },
        { ".xml", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + " " + c.content);
        TempFile temp (c.extension);
        ASSERT_TRUE (temp.file.create().wasOk());
        // replaceWithData deletes the file when given no bytes, so the empty case keeps the file
        // that create() made.
        if (std::strlen (c.content) > 0)
        {
            ASSERT_TRUE (temp.file.replaceWithData (c.content, std::strlen (c.content)));
        }
        ScoreFileData data;
        juce::String error;
        ASSERT_TRUE (loadScoreFile (temp.file, "mxl", data, error));
        EXPECT_EQ (data.isArchive, c.archive);
        EXPECT_EQ (data.bytes.getSize(), std::strlen (c.content));
        EXPECT_EQ (data.name, temp.file.getFileNameWithoutExtension());
        EXPECT_TRUE (error.isEmpty());
    }
}

TEST (ScoreFile, MissingAndOversizedFilesCannotBeRead)
{
    TempFile sparse (".musicxml");
    ASSERT_TRUE (sparse.file.create().wasOk());
    std::filesystem::resize_file (sparse.file.getFullPathName().toStdString(), (uintmax_t) maxScoreBytes + 1);

    const auto missing =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-score.mxl");
    // One byte over the limit, a missing file and a directory give the same message, which names
    // the full path.
    for (const auto& file :
         { sparse.file, missing, juce::File::getSpecialLocation (juce::File::tempDirectory) })
    {
        ScoreFileData data;
        juce::String error;
        EXPECT_FALSE (loadScoreFile (file, "mxl", data, error));
        EXPECT_EQ (error, "Impossible de lire " + file.getFullPathName());
    }

    // Exactly the limit is read.
    std::filesystem::resize_file (sparse.file.getFullPathName().toStdString(), (uintmax_t) maxScoreBytes);
    ScoreFileData data;
    juce::String error;
    EXPECT_TRUE (loadScoreFile (sparse.file, "mxl", data, error));
    EXPECT_EQ ((juce::int64) data.bytes.getSize(), maxScoreBytes);
}

TEST (ScoreFile, TextIsDecodedAsValidUtf8)
{
    // A leading byte order mark is dropped, and each byte that cannot be decoded becomes its own
    // U+FFFD, so the three-byte surrogate gives three. The literals are split after \xff because
    // the following b would otherwise be read as part of the hex escape.
    const std::vector<std::pair<std::string, std::string>> cases{
        { "caf\xc3\xa9", "caf\xc3\xa9" },
        { "\xef\xbb\xbf<a/>", "<a/>" },
        { "a\xff"
          "b",
          "a\xef\xbf\xbd"
          "b" },
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // an encoded surrogate
        { "x\xe2\x82", "x\xef\xbf\xbd\xef\xbf\xbd" },               // cut short at the end
        { "", "" },
    };
    for (const auto& [bytes, expected] : cases)
    {
        const auto decoded = decodeScoreText (bytes.data(), bytes.size());
        EXPECT_EQ (std::string (decoded.toRawUTF8()), expected);
    }
}
} // namespace
