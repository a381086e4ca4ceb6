// No file is ever read through a document type: every entry point that reads XML from
// outside (score files and archives of both formats, the settings file) is given documents
// whose document type names a file holding an entity, or /dev/zero, and the program's own
// code reaches the framework's XML parser only through the guarded parse.

#include "MuseScoreTestTexts.h"
#include "MusicXmlTestScores.h"
#include "formats/MuseScoreFile.h"
#include "formats/MusicXmlReader.h"
#include "platform/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }
    juce::File write (const juce::String& name, const std::string& text) const
    {
        return write (name, juce::MemoryBlock (text.data(), text.size()));
    }

    juce::File folder = juce::File::createTempFile ("qp-doctype");
};

/** The text with a document type inserted after its XML declaration. */
std::string withDocumentType (const std::string& text, const std::string& doctype)
{
    const auto end = text.find ("?>") + 2;
    return text.substr (0, end) + "\n" + doctype + text.substr (end);
}
} // namespace

TEST (DocumentTypes, NoReaderFollowsOneToAnotherFile)
{
    Scratch scratch;
    const auto dtd = scratch.write ("secret.dtd", std::string ("<!ENTITY stolen \"STOLEN\">"));
    const std::string targets[] = { dtd.getFullPathName().toStdString(), "/dev/zero" };

    const auto musicXml = xmltest::titled ("&stolen;");
    const auto museScore =
        museScoreTest::onePiano (museScoreTest::measure (museScoreTest::chord (60)), "4.20",
                                 "<metaTag name=\"workTitle\">&stolen;</metaTag>\n")
            .toStdString();
    const auto settings =
        std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<PROPERTIES><VALUE name=\"language\" val=\"&stolen;\"/></PROPERTIES>\n");

    for (const auto& target : targets)
        for (const auto* kind : { "SYSTEM", "PUBLIC \"-//x//y//EN\"" })
        {
            const auto doctype = [&] (const char* root)
            { return "<!DOCTYPE " + std::string (root) + " " + kind + " \"" + target + "\">"; };
            SCOPED_TRACE (doctype ("r"));

            struct Entry
            {
                const char* what;
                juce::File file;
                std::function<bool (const juce::File&, mv::Song&, juce::String&)> read;
            };
            const auto scoreXml = withDocumentType (musicXml, doctype ("score-partwise"));
            const auto scoreMscx = withDocumentType (museScore, doctype ("museScore"));
            const Entry entries[] = {
                { "MusicXML", scratch.write ("a.musicxml", scoreXml), mv::score::readMusicXmlFile },
                { "compressed MusicXML",
                  scratch.write ("b.mxl", xmltest::zipOf ({ { "META-INF/container.xml",
                                                              xmltest::containerNaming ("s.xml") },
                                                            { "s.xml", scoreXml } })),
                  mv::score::readMusicXmlFile },
                { "MuseScore", scratch.write ("c.mscx", scoreMscx), mv::score::readMuseScoreFile },
                { "compressed MuseScore",
                  scratch.write ("d.mscz", xmltest::zipOf ({ { "d.mscx", scoreMscx } })),
                  mv::score::readMuseScoreFile },
            };
            for (const auto& entry : entries)
            {
                SCOPED_TRACE (entry.what);
                mv::Song song;
                juce::String error;
                const auto started = juce::Time::getMillisecondCounterHiRes();
                const bool ok = entry.read (entry.file, song, error);
                EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);
                EXPECT_TRUE (ok) << error;
                EXPECT_FALSE (song.title.contains ("STOLEN") || error.contains ("STOLEN")) << song.title;
            }

            // The settings file refuses any document type outright (and is kept aside by its store).
            const auto read = mv::settingsfile::read (
                scratch.write ("s.settings", withDocumentType (settings, doctype ("PROPERTIES"))));
            EXPECT_FALSE (read.ok());
            EXPECT_EQ (read.values.size(), 0);
        }
}

TEST (DocumentTypes, OnlyTheGuardedParseReachesTheFrameworksXmlParser)
{
    // The framework's parser reads a SYSTEM document type's file whenever it parses from a
    // file, and these framework classes and calls parse XML on their own.
    const char* const frameworkParsers[] = { "XmlDocument",        "parseXML", "PropertiesFile",
                                             "getXmlValue",        "fromXml",  "createFromSVG",
                                             "createFromImageData" };
    const auto sources = juce::File (QP_SOURCE_DIR).getChildFile ("Source");
    // The guarded parse itself, and the walk that follows the parser's rules for it.
    const juce::File guard[] = { sources.getChildFile ("formats/ImportXml.cpp"),
                                 sources.getChildFile ("formats/XmlParserDepth.cpp") };
    int scanned = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (sources, true, "*.cpp;*.h", juce::File::findFiles))
    {
        ++scanned;
        if (std::find (std::begin (guard), std::end (guard), entry.getFile()) != std::end (guard))
            continue;
        const auto text = entry.getFile().loadFileAsString();
        for (const auto* name : frameworkParsers)
            EXPECT_FALSE (text.contains (name))
                << entry.getFile().getRelativePathFrom (sources) << " names " << name;
    }
    EXPECT_GT (scanned, 100);
}
