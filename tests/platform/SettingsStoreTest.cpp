/*
 * Checks, with real files below a scratch home, where the program keeps its settings, how stored
 * text becomes typed values and back, and when a change reaches the disk. A test sets up a
 * ScratchHome first, then goes through the free functions of mv::settings, which share one store
 * held in memory. What was saved is checked separately through valueOnDisk, which parses the file
 * again. mv::deleteAppSettings drops the store, so that a later read has to come from the file.
 */
#include "app/ScratchHome.h"

#include "i18n/Utf8.h"
#include "platform/AppSettings.h"
#include "platform/ProgramFolders.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"
#include "sound/sampled/SampleBankFolders.h"

#include <gtest/gtest.h>

#include <optional>

namespace settings = mv::settings;

namespace
{
// Spells the path out instead of asking mv::folders for it, so that a wrong folder in the program
// shows up here as a missing file.
juce::File settingsFileOf (const apptest::ScratchHome& scratch)
{
    return scratch.config().getChildFile ("Quenbrel Piano").getChildFile ("Quenbrel Piano.settings");
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the calling
// test goes on to its own checks.
void writeFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

// Neither part is escaped. A quote, an ampersand or an angle bracket in them would break the XML,
// so pass plain words and digits.
juce::String valueElement (const juce::String& name, const juce::String& value)
{
    return "<VALUE name=\"" + name + "\" val=\"" + value + "\"/>";
}

/** The "val" attribute of a key in the file on disk, or none. */
std::optional<juce::String> valueOnDisk (const juce::File& file, const juce::String& key)
{
    const auto values = mv::settingsfile::read (file).values;
    // A key that is absent must stay distinct from one stored with empty text; the check after
    // settings::remove relies on this.
    if (!values.containsKey (key))
        return std::nullopt;
    return values[key];
}
} // namespace

TEST (ProgramFolders, FollowTheXdgHomesOnlyWhenAbsolute)
{
    // Each row gives the two variables, then the folders expected below the scratch root. An
    // absolute path is followed (root + "/xc" gives xc), while "relative/config" falls back to
    // home/.config.
    struct Case
    {
        std::optional<std::string> config, data;
        const char *configBelowRoot, *dataBelowRoot;
    };
    apptest::ScratchHome scratch;
    const auto root = scratch.root.getFullPathName().toStdString();
    const Case cases[] = {
        { root + "/xc", root + "/xd", "xc", "xd" },
        { std::nullopt, std::nullopt, "home/.config", "home/.local/share" },
        { "", "", "home/.config", "home/.local/share" },
        { "relative/config", "relative/data", "home/.config", "home/.local/share" },
    };
    for (const auto& c : cases)
    {
        // The variables change between rows within one process, so the folder functions must look
        // at them again on each call; a path cached from the first row would fail the second.
        scratch.set ("XDG_CONFIG_HOME", c.config);
        scratch.set ("XDG_DATA_HOME", c.data);
        const auto config = scratch.root.getChildFile (c.configBelowRoot);
        const auto data = scratch.root.getChildFile (c.dataBelowRoot);
        SCOPED_TRACE (c.configBelowRoot);
        EXPECT_EQ (mv::folders::settingsFile().getFullPathName(),
                   config.getFullPathName() + "/Quenbrel Piano/Quenbrel Piano.settings");
        EXPECT_EQ (mv::folders::programDataFolder().getFullPathName(),
                   data.getFullPathName() + "/Quenbrel Piano/Quenbrel Piano");
        // The bank loader looks in the same program data folder.
        EXPECT_TRUE (
            mv::bankFolders().contains (mv::folders::programDataFolder().getChildFile ("Sons/piano")));
    }
    EXPECT_EQ (mv::folders::documentsFolder (scratch.documents()),
               scratch.documents().getChildFile ("Quenbrel Piano"));
}

TEST (SettingsStore, ReadsStoredValuesWithTheKeysRules)
{
    // A row holds the content of the file and the values read from it. Columns that the file does
    // not set must keep their defaults: 1, 4, true and 1.
    struct Case
    {
        const char* what;
        std::optional<juce::String> file; // none: no file at all
        int pcKeyboard, gridPerLine;
        bool showNoteNames;
        int display;
    };
    const auto properties = [] (const juce::String& values)
    { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n"; };
    // Text that cannot be understood gives the default, but a number out of range is moved to a
    // limit: a grid of 0 or 1 reads as 2, and 12 reads as 8. Booleans differ again: "true" reads
    // as false although the default is true, because the stored form is 1.
    const Case cases[] = {
        { "missing file", std::nullopt, 1, 4, true, 1 },
        { "not XML", juce::String ("this is { not XML"), 1, 4, true, 1 },
        { "unknown layout", properties (valueElement ("pcKeyboard", "banana")), 1, 4, true, 1 },
        { "off and two rows",
          properties (valueElement ("pcKeyboard", "off") + valueElement ("display", "chords")), 0, 4, true,
          4 },
        { "grid 0", properties (valueElement ("chordGridPerLine", "0")), 1, 2, true, 1 },
        { "grid 1", properties (valueElement ("chordGridPerLine", "1")), 1, 2, true, 1 },
        { "grid 12", properties (valueElement ("chordGridPerLine", "12")), 1, 8, true, 1 },
        { "grid 6", properties (valueElement ("chordGridPerLine", "6") + valueElement ("display", "Falling")),
          1, 6, true, 1 },
        { "boolean as text", properties (valueElement ("showNoteNames", "true")), 1, 4, false, 1 },
        { "boolean as 1", properties (valueElement ("showNoteNames", "1")), 1, 4, true, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new home for each row keeps the file of one row from reaching the next. The file has
        // to be in place before the first read.
        apptest::ScratchHome scratch;
        if (c.file)
            writeFile (settingsFileOf (scratch), *c.file);

        EXPECT_EQ (settings::read (settings::pcKeyboard), c.pcKeyboard);
        EXPECT_EQ (settings::chordOptions().gridPerLine, c.gridPerLine);
        EXPECT_EQ (settings::read (settings::showNoteNames), c.showNoteNames);
        EXPECT_EQ (settings::read (settings::display), c.display);
        // No row sets these keys, so they show that a broken or partial file leaves the other
        // settings at their defaults.
        EXPECT_EQ (settings::read (settings::keyboardZoom), 22);
        EXPECT_EQ (settings::read (settings::language), "");
    }
}

TEST (SettingsStore, EnumeratedTextsMapToTheValuesTheirUsersTake)
{
    // The written text differs from the given one when that is unknown: "realtime" reads as 0, the
    // default, and 0 is written back as "wait".
    struct Case
    {
        const settings::ChoiceKey& key;
        const char* text;
        int value;
        const char* written; // the text stored for that value
    };
    const Case cases[] = {
        { settings::practiceHands, "pedal", 3, "pedal" },
        { settings::practiceHands, "all", 4, "all" },
        { settings::practiceHands, "", 2, "both" },
        { settings::practiceHands, "Right", 2, "both" },
        { settings::display, "staff", 1, "staff" },
        { settings::display, "chords", 4, "chords" },
        { settings::playMode, "noWait", 1, "noWait" },
        { settings::playMode, "realtime", 0, "wait" },
        { settings::listenOrder, "shuffle", 3, "shuffle" },
        { settings::noteWriting, "solfege", 1, "solfege" },
        { settings::scoreAccidentals, "key", 1, "key" },
        { settings::editorView, "continuous", 1, "continuous" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key.name) + " " + c.text);
        EXPECT_EQ (settings::choiceValue (c.key, c.text), c.value);
        EXPECT_EQ (settings::choiceText (c.key, c.value), c.written);
    }
    // A value outside the key's range is written as its default.
    EXPECT_EQ (settings::choiceText (settings::display, 0), "staff");
    EXPECT_EQ (settings::choiceText (settings::listenOrder, 7), "once");
}

TEST (SettingsStore, EachWriteIsOnDiskAtOnceUnderTheConfigHome)
{
    apptest::ScratchHome scratch;
    const auto file = settingsFileOf (scratch);

    // No call to save or flush follows any write in this test; the file is read straight
    // afterwards.
    settings::write (settings::showFingers, false);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (valueOnDisk (file, "showFingers"), juce::String ("0"));

    settings::write (settings::keyboardZoom, 30);
    // A choice is passed as a number but stored as its text, here 2 as "playlist".
    settings::write (settings::listenOrder, 2);
    // The accented letter checks that text outside ASCII survives both the save and the reload. It
    // goes through mv::utf8 because a juce::String built from a plain char pointer expects ASCII.
    settings::write (settings::keyPalette, mv::utf8 ("arc-en-ciel é"));
    EXPECT_EQ (valueOnDisk (file, "keyboardZoom"), juce::String ("30"));
    EXPECT_EQ (valueOnDisk (file, "listenOrder"), juce::String ("playlist"));
    EXPECT_EQ (valueOnDisk (file, "keyPalette"), mv::utf8 ("arc-en-ciel é"));

    // One write stores the whole group of chord options. Only one key is checked on disk; the
    // fields are compared after the store has been deleted and read again.
    mv::ChordOptions chords;
    chords.writing = mv::ChordWriting::off;
    chords.step = mv::ChordStep::beat;
    chords.vocabulary = 1;
    chords.bass = false;
    chords.gridPerLine = 6;
    settings::write (chords);
    EXPECT_EQ (valueOnDisk (file, "chordSimple"), juce::String ("1"));

    settings::write (settings::organConsole, "{}");
    settings::remove (settings::organConsole);
    EXPECT_EQ (valueOnDisk (file, "organConsole"), std::nullopt);

    // JUCE alone would have used ~/Quenbrel Piano.
    EXPECT_FALSE (scratch.home().getChildFile ("Quenbrel Piano").exists());

    // A fresh store reads back what was written.
    mv::deleteAppSettings();
    EXPECT_FALSE (settings::read (settings::showFingers));
    EXPECT_EQ (settings::read (settings::listenOrder), 2);
    EXPECT_EQ (settings::read (settings::keyPalette), mv::utf8 ("arc-en-ciel é"));
    const auto readBack = settings::chordOptions();
    EXPECT_EQ (readBack.writing, chords.writing);
    EXPECT_EQ (readBack.step, chords.step);
    EXPECT_EQ (readBack.vocabulary, 1);
    EXPECT_FALSE (readBack.bass);
    EXPECT_EQ (readBack.gridPerLine, 6);
}

TEST (SettingsStore, AFailedSaveKeepsTheChangeForTheNextOne)
{
    apptest::ScratchHome scratch;
    const auto file = settingsFileOf (scratch);
    // A folder of the same name makes the save fail without relying on file permissions.
    ASSERT_TRUE (file.createDirectory()); // a folder where the file belongs

    settings::write (settings::funMode, false);
    EXPECT_TRUE (file.isDirectory());
    EXPECT_FALSE (settings::read (settings::funMode)); // the store still holds it

    ASSERT_TRUE (file.deleteRecursively());
    // Writing another key saves the earlier change along with it, so both are found on disk.
    settings::write (settings::noteLetters, true);
    EXPECT_EQ (valueOnDisk (file, "funMode"), juce::String ("0"));
    EXPECT_EQ (valueOnDisk (file, "noteLetters"), juce::String ("1"));

    // Deleting the store, as shutdown does, writes what is still pending.
    ASSERT_TRUE (file.deleteFile() && file.createDirectory());
    settings::write (settings::pcLowest1, 53);
    // The way must be clear before the store is deleted, or its last save would fail like the one
    // before.
    ASSERT_TRUE (file.deleteRecursively());
    mv::deleteAppSettings();
    EXPECT_EQ (valueOnDisk (file, "pcLowest1"), juce::String ("53"));
    // This key had been saved earlier, but its file was deleted since. Finding it again shows that
    // a save writes all the values held, not just the changed one.
    EXPECT_EQ (valueOnDisk (file, "noteLetters"), juce::String ("1"));
}
