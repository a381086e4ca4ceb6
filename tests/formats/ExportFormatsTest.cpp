/*
 * Songs go through the export writers into a scratch folder, and the bytes on disk are compared
 * with songToMusicXml, which gives the same document in memory. The extension picks the form: .mxl
 * makes a ZIP package, while the other names tried with the MusicXML writer get plain XML. The
 * package is read back by raw offsets, by juce::ZipFile and, where it is installed, by Python.
 * Failing writes are forced with a file size limit that holds for the whole process, so it is
 * lifted again before the results are checked.
 */
#include "formats/ExportFormats.h"
#include "formats/MusicXmlWriter.h"
#include "formats/MxlPackage.h"

#include "ExportTestSongs.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace mv;
using namespace mv::editor;
using exporttest::note;
using exporttest::songOf;

namespace
{
// A file that can't be read gives an empty block and no error, so callers first assert that the
// write succeeded.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
}

/** A song long enough that none of its files fits in 4 KiB, with something each format loses. */
Song longSong()
{
    std::vector<SongNote> notes;
    // The fixed seed makes every call build the same song, which lets a test call longSong() once
    // for the file and again for the expected size.
    juce::Random random (30);
    // Starts lie half a beat apart, lengths run from 0.25 to 1 beat, pitches from 40 to 87, and
    // the hands alternate. Lengths over 0.5 overlap the next note.
    for (int i = 0; i < 3000; ++i)
        notes.push_back (note (i * 0.5, 0.25 * (1 + random.nextInt (4)), 40 + random.nextInt (48), i % 2));
    auto song = songOf (std::move (notes));
    song.notes[0].finger = 2;
    song.tempo = 500;
    return song;
}

struct ExportFiles : ::testing::Test
{
    exporttest::ScratchFolder scratch;
    // Refers into scratch, so it has to stay declared after it.
    const juce::File& folder = scratch.folder;

    /** The files of the folder, hidden ones included. */
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // The sort is case-sensitive, and the expected lists in the tests have to be written in
        // that order.
        names.sort (false);
        return names;
    }
};

TEST (ExportFormatFor, ExtensionsInAnyCase)
{
    // Just the last extension of the file name counts: "a.mxl.txt" is no package, and the ".mid"
    // of a parent folder gives "partition" no format.
    const std::vector<std::pair<const char*, std::optional<ExportFormat>>> cases{
        { "a.luam", ExportFormat::luam },
        { "a.LUAM", ExportFormat::luam },
        { "a.musicxml", ExportFormat::musicXml },
        { "a.xml", ExportFormat::musicXml },
        { "a.MXL", ExportFormat::mxl },
        { "a.mxl", ExportFormat::mxl },
        { "a.mid", ExportFormat::midi },
        { "a.Midi", ExportFormat::midi },
        { "a.pdf", ExportFormat::pdf },
        { "a.kar", std::nullopt },
        { "a.mscz", std::nullopt },
        { "noextension", std::nullopt },
        { "a.mxl.txt", std::nullopt },
        { "dossier.mid/partition", std::nullopt },
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ (exportFormatFor (juce::File ("/tmp").getChildFile (name)), format) << name;
}

TEST_F (ExportFiles, PlainMusicXmlIsTheDocumentInUtf8)
{
    auto song = songOf ({ note (0, 1, 60) });
    song.title = utf8 ("Première");
    juce::StringArray losses;
    juce::String error;
    // An extension that names no MusicXML form, as in "c.txt", still gets the plain document.
    for (const auto* name : { "a.musicxml", "b.XML", "c.txt" })
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (writeMusicXmlFile (song, file, error, "CC0", &losses, "Pied")) << error;
        const auto bytes = bytesOf (file);
        EXPECT_EQ (textOf (bytes), songToMusicXml (song, "CC0", nullptr, "Pied")) << name;
        EXPECT_EQ (((const char*) bytes.getData())[0], '<') << "no byte order mark";
    }
    EXPECT_TRUE (losses.isEmpty());
    EXPECT_EQ (fileNames(), juce::StringArray ({ "a.musicxml", "b.XML", "c.txt" }));
}

TEST_F (ExportFiles, MxlPackageHoldsThreeEntriesMimetypeFirstAndStored)
{
    auto song = songOf ({ note (0, 1, 60), note (1, 1, 64, 1) });
    song.title = "Paquet";
    const auto file = folder.getChildFile ("Paquet.MXL");
    juce::String error;
    ASSERT_TRUE (writeMusicXmlFile (song, file, error, {}, nullptr, {})) << error;

    // The first local header: stored, named "mimetype", the type right after it.
    const auto bytes = bytesOf (file);
    const auto* raw = (const juce::uint8*) bytes.getData();
    // The checks below read up to byte 72 (30 + 8 + 34), so a shorter file has to stop the test
    // here.
    ASSERT_GT (bytes.getSize(), 80u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) raw, 4), juce::String ("PK\x03\x04"));
    // The compression method is a little-endian 16-bit number at offset 8 of a local header, and 0
    // means stored.
    EXPECT_EQ (raw[8] | (raw[9] << 8), 0) << "stored";
    // The fixed part of a local header takes 30 bytes, then come the 8 letters of the name and the
    // 34 bytes of the type. An extra field or compressed data would break this run of text.
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) raw + 30, 8 + 34),
               "mimetypeapplication/vnd.recordare.musicxml");

    juce::ZipFile zip (file);
    ASSERT_EQ (zip.getNumEntries(), 3);
    EXPECT_EQ (zip.getEntry (0)->filename, "mimetype");
    EXPECT_EQ (zip.getEntry (1)->filename, "META-INF/container.xml");
    EXPECT_EQ (zip.getEntry (2)->filename, "score.musicxml");
    // ZIP times are kept in steps of two seconds, so an exact match can't be asked for.
    EXPECT_LT (std::abs ((zip.getEntry (2)->fileTime - juce::Time::getCurrentTime()).inSeconds()), 120.0);

    const auto entryText = [&zip] (int index)
    {
        // An entry that can't be opened gives an empty text, which fails the comparison below
        // without a null access.
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
        return stream == nullptr ? juce::String() : stream->readEntireStreamAsString();
    };
    EXPECT_EQ (entryText (1), mxlContainerText());
    EXPECT_EQ (mxlContainerText().getNumBytesAsUTF8(), 188u);
    EXPECT_EQ (entryText (2), songToMusicXml (song, {}, nullptr, {}));
}

TEST_F (ExportFiles, PythonZipfileReadsThePackage)
{
    const juce::File python ("/usr/bin/python3");
    if (!python.existsAsFile())
        GTEST_SKIP() << "no /usr/bin/python3";

    const auto file = folder.getChildFile ("score.mxl");
    juce::String error;
    ASSERT_TRUE (writeMusicXmlFile (longSong(), file, error, {}, nullptr, {})) << error;

    // testzip() prints None when every checksum matches. Compression type 0 is stored and 8 is
    // deflated, hence "mimetype 0 34" in the expected lines.
    const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.testzip())
    for info in z.infolist():
        print(info.filename, info.compress_type, info.file_size)
)";
    juce::ChildProcess process;
    ASSERT_TRUE (
        process.start (juce::StringArray{ python.getFullPathName(), "-c", script, file.getFullPathName() }));
    // Reading to the end of the output comes first, because there is an exit code only once the
    // process has finished. The output also serves as the failure message.
    const auto output = process.readAllProcessOutput();
    ASSERT_EQ (process.getExitCode(), 0u) << output;

    const auto scoreSize = songToMusicXml (longSong(), {}, nullptr, {}).getNumBytesAsUTF8();
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()),
               (juce::StringArray{ "None", "mimetype 0 34", "META-INF/container.xml 8 188",
                                   "score.musicxml 8 " + juce::String (scoreSize) }));
}

TEST_F (ExportFiles, FailedWritesKeepTheFormerFileAndStillReportLosses)
{
    // Gives writers with different parameter lists one signature, so that the loop below can treat
    // them alike.
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&, juce::String&, juce::StringArray&)> write;
        int lossCount;
    };
    const auto song = longSong();
    const std::vector<Case> cases{
        { "plain.musicxml",
          [&] (auto& f, auto& e, auto& l) { return writeMusicXmlFile (song, f, e, {}, &l, {}); }, 1 },
        { "package.mxl",
          [&] (auto& f, auto& e, auto& l) { return writeMusicXmlFile (song, f, e, {}, &l, {}); }, 1 },
        { "notes.mid", [&] (auto& f, auto& e, auto& l) { return writeMidiFile (song, f, e, &l, {}); }, 1 },
    };

    for (const auto& c : cases)
    {
        const auto target = folder.getChildFile (c.name);
        ASSERT_TRUE (target.replaceWithText ("former"));

        // A disk that fills up part-way: files may not grow past 4 KiB (the superuser ignores
        // permissions, not this limit).
        rlimit saved{};
        getrlimit (RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. Ignored, it lets the write that passes the limit
        // return an error, which is the case wanted here.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, because a process may raise that one again without
        // privileges.
        small.rlim_cur = 4096;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
        juce::String error;
        juce::StringArray losses;
        const bool written = c.write (target, error, losses);
        // The limit covers every file of the process, the test framework's own reports included,
        // so it is restored before any expectation can print or return.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);

        EXPECT_FALSE (written) << c.name;
        EXPECT_EQ (error, utf8 ("Impossible d'écrire ") + target.getFullPathName()) << c.name;
        // The old text being intact means the target is not opened for writing until the new
        // content is complete.
        EXPECT_EQ (target.loadFileAsString(), "former") << c.name;
        EXPECT_EQ (losses.size(), c.lossCount) << c.name;

        // With room again the same call replaces the file.
        error.clear();
        ASSERT_TRUE (c.write (target, error, losses)) << error;
        // A file of 4096 bytes or less would have fitted under the limit, so the size confirms
        // that the limit is what made the first call fail.
        EXPECT_GT (target.getSize(), 4096) << c.name;
    }
    EXPECT_EQ (fileNames(), juce::StringArray ({ "notes.mid", "package.mxl", "plain.musicxml" }))
        << "no temporary file is left";

    // A target whose folder does not exist.
    const auto missing = folder.getChildFile ("absent/notes.mid");
    juce::String error;
    // The writer does not create the folder, and the loss is listed even though nothing could be
    // written.
    juce::StringArray losses;
    EXPECT_FALSE (writeMidiFile (song, missing, error, &losses, {}));
    EXPECT_EQ (error, utf8 ("Impossible d'écrire ") + missing.getFullPathName());
    EXPECT_EQ (losses.size(), 1);
}
} // namespace
