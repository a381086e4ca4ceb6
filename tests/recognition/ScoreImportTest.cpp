/*
 * Runs score files through recognition, naming, saving and reading back, and checks the resulting
 * song, paths, progress values and French error texts. The inputs are pages drawn into a scratch
 * folder. StandInModels can answer each system with a fixed measure, so expected note starts can
 * be worked out by hand; one test uses the fixture model instead when it is available. Tests that
 * save songs hold a PrivateRuntimeFolder, because the import folder is found through the
 * environment.
 */
#include "recognition/ScoreImport.h"
#include "PageFixtures.h"
#include "RecognitionFixtures.h"
#include "i18n/Utf8.h"
#include "recognition/OmrModel.h"
#include "song/luam/Reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace recognitiontest;
using pagetest::ScratchFolder;

namespace
{
// The bytes are PNG whatever extension the name carries, so `photo.JPG` below tests the choice by
// name, not by content.
juce::File writePage (const ScratchFolder& scratch, const juce::String& name, int systems)
{
    const auto file = scratch.file (name);
    const auto png = pagetest::pngBytes (rgbCopy (grandStaffPage (systems)));
    file.replaceWithData (png.getData(), png.getSize());
    return file;
}

juce::File writePdf (const ScratchFolder& scratch, const juce::String& name, int pages, int systems)
{
    const auto file = scratch.file (name);
    pagetest::writeBytes (file, grandStaffPdf (pages, systems));
    return file;
}

// Sorting makes the order independent of how the file lists its notes, so callers can compare
// starts directly. A failed read is recorded but doesn't stop the test.
mv::Song readBack (const juce::File& file)
{
    mv::Song song;
    juce::String error;
    EXPECT_TRUE (mv::readLuamFile (file, song, error)) << error;
    song.sort();
    return song;
}

std::vector<double> starts (const mv::Song& song)
{
    std::vector<double> s;
    for (const auto& note : song.notes)
        s.push_back (note.start);
    return s;
}
} // namespace

TEST (ScoreImport, FilesChooseTheirModelByExtension)
{
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime;
    StandInModels models (alwaysReads());
    mv::OmrResult result;
    juce::String error;

    const auto text = scratch.file ("notes.txt");
    text.replaceWithText ("x");
    EXPECT_FALSE (mv::recogniseScoreFile (text, result, error));
    EXPECT_EQ (error, mv::utf8 ("Format non pris en charge : notes.txt (image ou PDF attendu)."));

    std::vector<double> progress;
    const auto pdf = writePdf (scratch, "Deux.PDF", 2, 1);
    ASSERT_TRUE (mv::recogniseScoreFile (pdf, result, error, [&] (double p) { progress.push_back (p); }))
        << error;
    EXPECT_EQ (result.source, mv::OmrSource::printed);
    EXPECT_EQ (result.song.title, "Deux") << "the file name is the fallback title";
    ASSERT_EQ (result.systems.size(), 2u);
    EXPECT_EQ (result.systems[1].page, 1);
    // A quarter of the page share after each of the two pages, then the systems.
    const std::vector<double> expected{ 0.025, 0.05, 0.05, 0.525, 1.0 };
    // The two pages end at 0.025 and 0.05, 0.05 is reported once more, and the two systems split
    // the remaining 0.95: 0.05 + 0.475 = 0.525, then 1.0.
    ASSERT_EQ (progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (progress[i], expected[i], 1e-9) << i;

    ASSERT_TRUE (mv::recogniseScoreFile (writePage (scratch, "photo.JPG", 1), result, error)) << error;
    EXPECT_EQ (result.source, mv::OmrSource::camera);
    EXPECT_EQ (models.loadedSources(),
               (std::vector<mv::OmrSource>{ mv::OmrSource::printed, mv::OmrSource::camera }));

    // A cancel while the pages load, though the loader gives no message of its own.
    int asked = 0;
    // The first query answers no and the second yes, so the import is already under way when it is
    // told to stop.
    EXPECT_FALSE (mv::recogniseScoreFile (pdf, result, error, {}, [&asked] { return ++asked > 1; }));
    EXPECT_EQ (error, mv::utf8 ("Import annulé."));
}

TEST (ScoreImport, SafeFileNames)
{
    const juce::File scan ("/tmp/scan.jpg");
    const juce::File dots ("/tmp/. ..jpg");
    struct Case
    {
        juce::String title;
        juce::File source;
        juce::String name;
    };
    // Device names are matched without regard to case, also before an extension, but only as whole
    // names: COM10 and Console pass unchanged. Removing the colon from `Mon air : ` leaves both
    // its spaces. A title with nothing usable falls back to the source's name, then to
    // `partition`. The 82-character title must come back as its 79 letters, with no space or dot
    // left at the end.
    const Case cases[] = {
        { "CON", scan, "_CON" },
        { "con.part", scan, "_con.part" },
        { "lpt9", scan, "_lpt9" },
        { "COM10", scan, "COM10" },
        { "Console", scan, "Console" },
        { "", scan, "scan" },
        { " .. . ", dots, "partition" },
        { "  Mon air : \"final\"?  ", scan, "Mon air  final" },
        { juce::String::repeatedString ("a", 79) + " .b", scan, juce::String::repeatedString ("a", 79) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mv::safeFileName (c.title, c.source), c.name) << c.title;
}

TEST (ScoreImport, SavedSongsGetAFolderOfTheirOwn)
{
    PrivateRuntimeFolder runtime;
    mv::Song song;
    // The later note comes first here; `readBack` sorts, so the starts are expected as 0 and 1.
    song.notes.push_back ({ 1.0, 1.0, 64 });
    song.notes.push_back ({ 0.0, 1.0, 60 });
    const juce::File source ("/tmp/scan.jpg");

    juce::File first, second;
    juce::String error;
    juce::StringArray warnings;
    ASSERT_TRUE (mv::saveImportedSong (song, source, first, error, &warnings)) << error;
    ASSERT_TRUE (mv::saveImportedSong (song, source, second, error)) << error;
    EXPECT_EQ (first.getFileName(), "scan.luam");
    // The same song and source saved twice must not share a folder, so equal file names can't
    // overwrite each other.
    EXPECT_NE (first.getParentDirectory(), second.getParentDirectory());
    EXPECT_EQ (first.getParentDirectory().getParentDirectory(), runtime.imports());
    EXPECT_EQ (first.getParentDirectory().getFileName().length(), 32);
    EXPECT_TRUE (first.loadFileAsString().contains (
        mv::utf8 ("Partition importée de « scan.jpg » par Quenbrel Piano")));
    EXPECT_EQ (starts (readBack (first)), (std::vector<double>{ 0.0, 1.0 }));
    // `struct` is needed because the function `stat` hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (runtime.imports().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits; 0700 lets only the owner list or enter the folder.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    song.notes.clear();
    EXPECT_FALSE (mv::saveImportedSong (song, source, first, error));
    EXPECT_EQ (error, mv::utf8 ("Aucune note reconnue dans scan.jpg."));
    // `first` still held the earlier path, so this checks that a failed save clears it.
    EXPECT_EQ (first, juce::File());
}

TEST (ScoreImport, ALinkedOrForeignImportFolderIsRefused)
{
    mv::Song song;
    song.notes.push_back ({});
    const juce::File source ("/tmp/scan.jpg");
    const auto refusal = [] (const PrivateRuntimeFolder& runtime)
    { return mv::utf8 ("Impossible de créer le dossier ") + runtime.imports().getFullPathName(); };

    {
        PrivateRuntimeFolder runtime;
        ScratchFolder elsewhere;
        // The link sits where the import folder would be and points at `elsewhere`; the child
        // count below shows that nothing was written through it.
        ASSERT_TRUE (elsewhere.folder.createSymbolicLink (runtime.imports(), true));
        juce::File saved;
        juce::String error;
        EXPECT_FALSE (mv::saveImportedSong (song, source, saved, error));
        EXPECT_EQ (error, refusal (runtime));
        EXPECT_EQ (elsewhere.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
    // Giving a folder to another user needs root, so this half is passed over silently for other
    // users.
    if (::geteuid() == 0)
    {
        PrivateRuntimeFolder runtime;
        runtime.imports().createDirectory();
        ASSERT_EQ (::chown (runtime.imports().getFullPathName().toRawUTF8(), 4321, 4321), 0);
        juce::File saved;
        juce::String error;
        EXPECT_FALSE (mv::saveImportedSong (song, source, saved, error));
        EXPECT_EQ (error, refusal (runtime));
    }
}

TEST (ScoreImport, RunScoreImportWritesTheRecognisedSong)
{
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime;
    StandInModels models (alwaysReads());
    juce::File saved;
    juce::String error;
    std::vector<double> progress;
    ASSERT_TRUE (mv::runScoreImport (writePage (scratch, "Valse.png", 2), saved, error,
                                     [&] (double p) { progress.push_back (p); }))
        << error;
    EXPECT_EQ (saved.getFileName(), "Valse.luam");
    const auto song = readBack (saved);
    EXPECT_EQ (song.title, "Valse");
    // Each system reads as one 3/4 measure with starts 0, 0 and 1; the second is shifted by three
    // quarters to 3, 3 and 4.
    EXPECT_EQ (starts (song), (std::vector<double>{ 0, 0, 1, 3, 3, 4 }));
    EXPECT_EQ (progress.back(), 1.0);
}

TEST (ScoreImport, TheFixtureModelReadsAPageAndAPdf)
{
    FixtureModelRoot root ("reading", false);
    if (root.missing.isNotEmpty())
        GTEST_SKIP() << root.missing;
    ScratchFolder scratch;
    PrivateRuntimeFolder runtime;
    ASSERT_TRUE (mv::isOmrModelInstalled (mv::OmrSource::printed));
    EXPECT_FALSE (mv::isOmrModelInstalled (mv::OmrSource::camera));

    const std::vector<double> threeMeasures{ 0, 0, 1, 3, 3, 4, 6, 6, 7 };
    // Three systems on one page give three measures; two pages of two systems give four, counted
    // on across the page break, hence the extra 9, 9 and 10.
    for (const auto& file : { writePage (scratch, "page.png", 3), writePdf (scratch, "pages.pdf", 2, 2) })
    {
        juce::File saved;
        juce::String error;
        ASSERT_TRUE (mv::runScoreImport (file, saved, error)) << error;
        const auto song = readBack (saved);
        EXPECT_EQ (song.title, file.getFileNameWithoutExtension());
        const auto expected = file.hasFileExtension ("pdf")
                                  ? std::vector<double>{ 0, 0, 1, 3, 3, 4, 6, 6, 7, 9, 9, 10 }
                                  : threeMeasures;
        EXPECT_EQ (starts (song), expected) << file.getFileName() << ": measures numbered on across systems";
        std::vector<int> pitches;
        for (const auto& note : song.notes)
            if (note.start == 0.0)
                pitches.push_back (note.pitch);
        EXPECT_EQ (pitches, (std::vector<int>{ 48, 70 })) << "C3 and B flat 4";
    }
}

TEST (ScoreImport, WithoutTheModelsAnImportNamesTheMissingFile)
{
    ScratchFolder scratch;
    // The scratch folder holds no model files. Only EXPECT checks come before the root is reset,
    // so a failed one can't leave later tests pointing here.
    mv::setOmrModelRoot (scratch.folder);
    EXPECT_FALSE (mv::isOmrModelInstalled (mv::OmrSource::printed));
    juce::File saved;
    juce::String error;
    EXPECT_FALSE (mv::runScoreImport (writePage (scratch, "page.png", 1), saved, error));
    mv::setOmrModelRoot ({});
    EXPECT_EQ (error,
               mv::utf8 ("Modèle de lecture des partitions introuvable : ")
                   + scratch.folder.getChildFile ("omr/zeus-grandstaff/zeus-encoder.onnx").getFullPathName());
}
