/*
 * Checks how a score is found inside a zipped MusicXML package, and when a file is taken for such
 * a package at all. Archives are built in memory from name and text pairs, then read either
 * straight from the bytes or through a file in a scratch folder. Each case has a single expected
 * string, compared with the title on success and with the message on failure. Since the scores in
 * an archive carry different titles, the title read tells which entry was chosen.
 */
#include "ExportTestSongs.h"
#include "MusicXmlTestScores.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace mv::score;
using namespace xmltest;

namespace
{
// The name matters when the archive cannot be opened, as the message then quotes it.
Reading readBytes (const juce::MemoryBlock& bytes, const juce::String& name = "paquet")
{
    Reading r;
    r.ok = readMxlBytes (bytes.getData(), bytes.getSize(), name, r.song, r.error);
    return r;
}
} // namespace

TEST (MxlReader, ScoreEntryFromTheContainerElseTheFirstXmlEntry)
{
    using Entries = std::vector<std::pair<juce::String, std::string>>;
    // Names two root files in order, to show that a first one with no matching entry does not end
    // the search.
    const auto both = [] (const std::string& first, const std::string& second)
    {
        return "<container><rootfiles><rootfile full-path=\"" + first + "\"/><rootfile full-path=\"" + second
               + "\"/></rootfiles></container>";
    };
    // Where the container should decide, other.xml comes before the right score, so a reader that
    // merely scanned would answer "B". In the fallback case the scan has to pass over META-INF, a
    // folder whose name ends in ".xml/" and a text file before it reaches b.xml.
    const struct
    {
        const char* name;
        Entries entries;
        const char* result; // the title read, or the message
    } cases[] = {
        { "container names the score",
          { { "META-INF/container.xml", containerNaming ("score.xml") },
            { "other.xml", titled ("B") },
            { "score.xml", titled ("A") } },
          "A" },
        { "names compare without regard to case",
          { { "meta-inf/CONTAINER.XML", containerNaming ("SCORE.musicxml") },
            { "other.xml", titled ("B") },
            { "Score.MusicXML", titled ("A") } },
          "A" },
        { "backslashes read as slashes, paths trimmed",
          { { "META-INF\\container.xml", containerNaming (" dir\\score.xml ") },
            { "other.xml", titled ("B") },
            { "dir/score.xml", titled ("A") } },
          "A" },
        { "the first root file that names an entry",
          { { "META-INF/container.xml", both ("missing.xml", "second.xml") },
            { "other.xml", titled ("B") },
            { "second.xml", titled ("A") } },
          "A" },
        { "a missing named file falls back to the scan",
          { { "META-INF/container.xml", containerNaming ("missing.xml") },
            { "META-INF/extra.xml", titled ("M") },
            { "folder.xml/", "" },
            { "notes.txt", "" },
            { "b.xml", titled ("B") },
            { "score.xml", titled ("A") } },
          "B" },
        { "an unreadable container falls back to the scan",
          { { "META-INF/container.xml", "<<" }, { "x.MusicXML", titled ("X") } },
          "X" },
        { "no container: the first xml entry outside META-INF",
          { { "readme.txt", "" },
            { "META-INF/manifest.xml", titled ("M") },
            { "score.musicxml", titled ("S") } },
          "S" },
        { "no score entry",
          { { "META-INF/container.xml", containerNaming ("missing.xml") }, { "readme.txt", "" } },
          "Archive MXL sans fichier MusicXML." },
        { "a score entry that is not MusicXML",
          { { "score.xml", "<opus/>" } },
          "Ce fichier XML n'est pas une partition MusicXML (score-partwise attendu)." },
    };
    for (const auto& c : cases)
    {
        const auto r = readBytes (zipOf (c.entries));
        // On an unexpected refusal the message takes the title's place, so the failure output
        // shows the reason.
        EXPECT_EQ (r.ok ? r.song.title : r.error, utf8 (c.result)) << c.name;
    }
}

TEST (MxlReader, FilesAreTakenAsArchivesByExtensionOrData)
{
    exporttest::ScratchFolder scratch;
    // The title inside differs from the file names used below, so reading "Zip" shows that the
    // entry was opened and that its own title wins.
    const auto zip =
        zipOf ({ { "META-INF/container.xml", containerNaming ("s.xml") }, { "s.xml", titled ("Zip") } });
    const auto write = [&] (const char* name, const juce::MemoryBlock& data)
    {
        const auto file = scratch.folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return file;
    };
    const auto plain = [] (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); };

    // Either sign is enough: zip data under a .musicxml name is opened as an archive, and plain
    // XML under an .mxl name is still treated as one and refused. Texte.xml has no title, so it
    // takes the file name without its extension.
    const struct
    {
        const char* name;
        juce::MemoryBlock data;
        const char* result; // title or message
    } cases[] = {
        { "Paquet.mxl", zip, "Zip" },
        { "Paquet.musicxml", zip, "Zip" },
        { "Paquet.MXL", zip, "Zip" },
        { "Texte.xml", plain (partwise ({ measure (divisions ("1") + note ("C", 4, "1")) })), "Texte" },
        { "Texte.mxl", plain (titled ("T")), "Archive MXL illisible : Texte" },
    };
    for (const auto& c : cases)
    {
        Song song;
        juce::String error;
        const bool ok = readMusicXmlFile (write (c.name, c.data), song, error);
        EXPECT_EQ (ok ? song.title : error, utf8 (c.result)) << c.name;
    }

    Song song;
    juce::String error;
    // This file is never created; the message gives its full path, not just the name.
    const auto missing = scratch.folder.getChildFile ("absent.musicxml");
    EXPECT_FALSE (readMusicXmlFile (missing, song, error));
    EXPECT_EQ (error, "Impossible de lire " + missing.getFullPathName());
}
