// The settings file read without trusting it: hostile and broken files give the defaults, are
// kept aside under a dated name and are reported in the log, never lost and never followed.

#include "app/ScratchHome.h"

#include "i18n/Utf8.h"
#include "platform/AppSettings.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace settings = mv::settings;
namespace settingsfile = mv::settingsfile;

namespace
{
// Must match the path the settings store works out from the scratch home, or the tests would plant
// files it never opens.
juce::File settingsFileOf (const apptest::ScratchHome& scratch)
{
    return scratch.config().getChildFile ("Quenbrel Piano").getChildFile ("Quenbrel Piano.settings");
}

// The prolog lands between the XML declaration and the root, the one place where a document type
// may stand. Both texts go in unescaped, so callers can plant entities and broken markup.
juce::String properties (const juce::String& prolog, const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<PROPERTIES>" + values
           + "</PROPERTIES>\n";
}

/** Every line the framework's logger receives while it lives. */
struct CapturedLog : juce::Logger
{
    // The logger is registered by pointer and the destructor sets none, not the previous one. Keep
    // a single instance alive at a time.
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

/** The entries beside the settings file kept aside by the store. */
juce::Array<juce::File> keptAside (const juce::File& file)
{
    // The wildcard also catches names with a number after the stamp, so a second file kept aside
    // would show in the count.
    return file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false,
                                                     file.getFileName() + ".illisible-*");
}
} // namespace

TEST (SettingsFile, HostileOrBrokenFilesAreKeptAsideAndTheDefaultsServe)
{
    // An external definition file: a parser that loaded it would turn &stolen; into STOLEN, and
    // the language read below would no longer be empty.
    const auto secret = juce::File::createTempFile (".dtd");
    ASSERT_TRUE (secret.replaceWithText ("<!ENTITY stolen \"STOLEN\"> <!ENTITY % p \"STOLEN\">"));
    const auto secretPath = secret.getFullPathName();
    const auto language = [] (const char* value)
    { return "<VALUE name=\"language\" val=\"" + juce::String (value) + "\"/>"; };

    struct Case
    {
        const char* what;
        // A std::string carries its own length, so zero bytes and invalid UTF-8 reach the file
        // unchanged.
        std::string bytes; // empty: a FIFO
    };
    // Each case should trip one particular refusal. The NUL case gives its length, 12 + 1 + 13 =
    // 26, because the literal would otherwise end at the zero. The many elements take 5 bytes
    // times 100000, about half the 1 MiB of the oversized comment, so it is their number and not
    // the file's size that counts.
    const Case cases[] = {
        { "document type naming /dev/zero",
          properties ("<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">\n", language ("&x;")).toStdString() },
        { "document type naming a file whose entity would become a setting",
          properties ("<!DOCTYPE PROPERTIES SYSTEM \"" + secretPath + "\">\n", language ("&stolen;"))
              .toStdString() },
        { "parameter entity read from a file",
          properties ("<!DOCTYPE PROPERTIES [<!ENTITY % p SYSTEM \"" + secretPath + "\"> %p;]>\n",
                      language ("&stolen;"))
              .toStdString() },
        { "entity declared inside",
          properties ("<!DOCTYPE P [<!ENTITY a \"aaaa\">]>", language ("&a;&a;")).toStdString() },
        { "not XML", "language=fr\n" },
        { "another root", "<SETTINGS><VALUE name=\"language\" val=\"fr\"/></SETTINGS>" },
        { "invalid UTF-8", "<PROPERTIES><VALUE name=\"language\" val=\"fr\xff\"/></PROPERTIES>" },
        { "NUL byte", std::string ("<PROPERTIES>\0</PROPERTIES>", 26) },
        { "nested past the parse's limit",
          properties ({}, juce::String::repeatedString ("<a>", 100)).toStdString() },
        { "larger than a settings file can be",
          properties ("<!--" + juce::String::repeatedString ("x", 1024 * 1024) + "-->", language ("fr"))
              .toStdString() },
        { "more elements than its size allows",
          properties ({}, juce::String::repeatedString ("a<b/>", 100000)).toStdString() },
        { "a FIFO", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        apptest::ScratchHome scratch;
        const auto file = settingsFileOf (scratch);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // A FIFO has no content to write; what matters is that opening one for reading normally
        // waits for a writer.
        if (c.bytes.empty())
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        // Installed after the file is planted and before the first read, so it holds only what
        // reading the settings logs.
        CapturedLog log;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (settings::read (settings::language), "");
        // /dev/zero has no end and a FIFO may keep a reader waiting, so a correct refusal also has
        // to be quick.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
        EXPECT_EQ (mv::appSettings().getAllProperties().size(), 0);

        // Kept aside whole, under a dated name, and said so once in the log.
        EXPECT_FALSE (file.exists());
        const auto aside = keptAside (file);
        ASSERT_EQ (aside.size(), 1);
        // What follows the marker is eight digits, a dash and six digits, as in 20250303-040506:
        // 15 characters with the dash at index 8.
        const auto stamp = aside[0].getFileName().fromFirstOccurrenceOf (".illisible-", false, false);
        EXPECT_TRUE (stamp.length() == 15 && stamp[8] == '-'
                     && stamp.removeCharacters ("-").containsOnly ("0123456789"))
            << aside[0].getFileName();
        // The FIFO is left out because it holds no bytes to compare and reading it could wait
        // forever.
        if (!c.bytes.empty())
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (aside[0].loadFileAsData (kept));
            EXPECT_EQ (std::string ((const char*) kept.getData(), kept.getSize()), c.bytes);
        }
        // The settings were consulted twice above, by read and by appSettings, yet the problem may
        // be logged only once.
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].contains (aside[0].getFileName())) << log.lines[0];

        // The next change starts a fresh file; the one kept aside stays as it was.
        settings::write (settings::language, "de");
        // Parses the file on disk instead of asking the store, so the change must really have been
        // written.
        EXPECT_EQ (settingsfile::read (file).values["language"], "de");
        EXPECT_EQ (keptAside (file).size(), 1);
    }
    // This file lies in the system's temporary folder, not in a scratch home, so nothing else
    // removes it.
    secret.deleteFile();
}

TEST (SettingsFile, FilesTheProgramAndOlderVersionsWroteAreReadWhole)
{
    const auto file =
        properties ("<!-- written by hand -->\n",
                    "<VALUE name=\"keyPalette\" val=\"arc-en-ciel &#233; &lt;&amp;&gt;\"/>"
                    "<VALUE name=\"micCalibration\"><CAL version=\"2\"><GAIN v=\"1\"/></CAL></VALUE>"
                    "<VALUE name=\"display\" val=\"staff\"/><VALUE name=\"display\" val=\"chords\"/><VALUE "
                    "val=\"nameless\"/>");
    const auto contents = settingsfile::parse (file.toStdString());
    ASSERT_TRUE (contents.ok()) << contents.problem;
    // Five VALUE elements give three settings: the second "display" replaces the first, and the
    // one without a name is dropped.
    EXPECT_EQ (contents.values.size(), 3);
    // Character references and XML's predefined entities are still decoded; they need no document
    // type, unlike the entities refused above.
    EXPECT_EQ (contents.values["keyPalette"], mv::utf8 ("arc-en-ciel é <&>"));
    EXPECT_EQ (contents.values["micCalibration"], ""); // only "val" counts
    EXPECT_EQ (contents.values["display"], "chords");

    // An empty or blank file is no settings at all, not a broken one.
    for (const auto* blank : { "", " \n\t" })
    {
        const auto read = settingsfile::parse (blank);
        EXPECT_TRUE (read.ok());
        EXPECT_EQ (read.values.size(), 0);
    }

    // What is written reads back the same, whatever the texts hold.
    juce::StringPairArray values (false);
    // U+0001 is not allowed in XML 1.0, not even as a character reference, so format needs its own
    // way of storing it that parse can undo.
    values.set ("a", mv::utf8 ("line\nbreak \"quoted\" <tag> & \x01 é"));
    // The array was made case-sensitive, so "A" is a second entry beside "a". Its text looks like
    // a document type and must come back as plain text, not get the file refused.
    values.set ("A", "<!DOCTYPE x SYSTEM \"/dev/zero\">");
    values.set ("organConsole", "[{\"device\":\"x\",\"channel\":0,\"division\":\"pedal\"}]");
    const auto again = settingsfile::parse (settingsfile::format (values).toStdString());
    ASSERT_TRUE (again.ok()) << again.problem;
    EXPECT_EQ (again.values, values);
}

TEST (SettingsFile, KeepingAsideNeverReplacesAnything)
{
    apptest::ScratchHome scratch;
    const auto file = scratch.root.getChildFile ("s.settings");
    // juce::Time counts months from 0, so the 2 is March and the stamp reads 20250303. One fixed
    // time for all three rounds makes their names collide.
    const auto when = juce::Time (2025, 2, 3, 4, 5, 6);
    juce::StringArray names;
    for (int i = 0; i < 3; ++i)
    {
        // Written anew each round, because keepAside has moved the previous one away. The round's
        // number as content tells the files apart.
        ASSERT_TRUE (file.replaceWithText (juce::String (i)));
        const auto aside = settingsfile::keepAside (file, when);
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (aside.loadFileAsString(), juce::String (i));
        names.add (aside.getFileName());
    }
    // The first file keeps the bare stamp; later ones get -2 and -3 instead of replacing it.
    EXPECT_EQ (names, juce::StringArray ({ "s.settings.illisible-20250303-040506",
                                           "s.settings.illisible-20250303-040506-2",
                                           "s.settings.illisible-20250303-040506-3" }));

    // Nothing to move: nothing moved.
    EXPECT_EQ (settingsfile::keepAside (file, when), juce::File());
}
