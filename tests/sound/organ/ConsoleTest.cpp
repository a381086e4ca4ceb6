/*
 * Checks how a console, a list of bindings from MIDI devices and channels to organ divisions, is
 * read from JSON text, written back and kept up to date. Reading drops unusable entries one by one
 * but gives an empty console when the text as a whole is refused. Written text must read back as
 * an equal console. The remaining tests cover raw bytes, the former single pedal input, the
 * accepted division names and finding a device again by name after its identifier has changed.
 */
#include "sound/organ/Console.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using mv::organ::Console;
using mv::organ::Division;
using Binding = Console::Binding;

TEST (OrganConsole, ReadingSettingsTexts)
{
    // Wraps a single object in an array, since a bare object is not accepted as a console.
    const auto one = [] (const char* element) { return std::string ("[") + element + "]"; };
    // A missing channel reads as 0, and given channels count only as whole numbers up to 16: 3.0
    // passes, while 2.5 and the string "3" drop the binding. A missing or non-text name merely
    // becomes empty, but a device and a known division are required. In the last row only the one
    // usable element survives among five.
    const std::string cases[][2] = {
        // { settings text, expected bindings written as "device/name/channel/division;" }
        { "", "" },
        { "not json", "" },
        { "{\"device\":\"a\",\"channel\":1,\"division\":\"great\"}", "" }, // an object, not an array
        { "[]", "" },
        { one ("{\"device\":\"a\",\"name\":\"Keys\",\"division\":\"swell\"}"), "a/Keys/0/1;" }, // no channel
        { one ("{\"device\":\"a\",\"channel\":17,\"division\":\"great\"}"), "" },
        { one ("{\"device\":\"a\",\"channel\":-1,\"division\":\"great\"}"), "" },
        { one ("{\"device\":\"a\",\"channel\":16,\"division\":\"great\"}"), "a//16/0;" },
        { one ("{\"device\":\"a\",\"channel\":3.0,\"division\":\"great\"}"), "a//3/0;" },
        { one ("{\"device\":\"a\",\"channel\":2.5,\"division\":\"great\"}"), "" },
        { one ("{\"device\":\"a\",\"channel\":\"3\",\"division\":\"great\"}"), "" },
        { one ("{\"device\":\"a\",\"channel\":4294967299,\"division\":\"great\"}"),
          "" }, // 3 once cut to 32 bits
        { one ("{\"device\":\"a\",\"division\":\" P\xc3\xa9"
               "dale \"}"),
          "a//0/3;" },
        { one ("{\"device\":\"a\",\"division\":\"pedals\"}"), "" },
        { one ("{\"device\":\"a\",\"division\":3}"), "" },
        { one ("{\"device\":\"\",\"division\":\"pedal\"}"), "" },
        { one ("{\"name\":\"Keys\",\"division\":\"pedal\"}"), "" },
        { one ("{\"device\":7,\"division\":\"pedal\"}"), "" },
        { "[5,\"x\",{\"device\":\"b\",\"name\":2,\"channel\":1,\"division\":\"GO\"},[]]", "b//1/0;" },
    };

    for (const auto& [text, expected] : cases)
    {
        // Declared inside the loop so that each case starts from an empty text.
        juce::String got;
        for (const auto& b : mv::organ::consoleFromJson (mv::utf8 (text)).bindings)
            got << b.device << "/" << b.name << "/" << b.channel << "/" << static_cast<int> (b.division)
                << ";";
        EXPECT_EQ (got, mv::utf8 (expected)) << text;
    }
}

TEST (OrganConsole, WritingKeepsTheOrderAndNormalisesTheNames)
{
    // The input mixes French and English names and changes the order of members, so the output
    // shows what writing normalises.
    const auto read = mv::organ::consoleFromJson (
        "[{\"device\":\"d1\",\"name\":\"One\",\"channel\":2,\"division\":\"grand-orgue\"},"
        "{\"division\":\"recit\",\"device\":\"d2\"},"
        "{\"device\":\"d3\",\"division\":\"positif\",\"channel\":16},"
        "{\"device\":\"d4\",\"division\":\"go\"}]");

    const auto written = mv::organ::consoleToJson (read);
    // Members come out in a fixed order, with the missing name and channel written as "" and 0,
    // and each division under its one English name: "positif" becomes "choir".
    EXPECT_EQ (written, "[{\"device\": \"d1\", \"name\": \"One\", \"channel\": 2, \"division\": \"great\"}, "
                        "{\"device\": \"d2\", \"name\": \"\", \"channel\": 0, \"division\": \"swell\"}, "
                        "{\"device\": \"d3\", \"name\": \"\", \"channel\": 16, \"division\": \"choir\"}, "
                        "{\"device\": \"d4\", \"name\": \"\", \"channel\": 0, \"division\": \"great\"}]");
    EXPECT_EQ (mv::organ::consoleFromJson (written), read);

    // An empty console is written as no text at all rather than "[]"; both read back as empty.
    EXPECT_EQ (mv::organ::consoleToJson (Console{}), "");
}

TEST (OrganConsole, NamesBeyondAsciiReadBackAsWritten)
{
    // An accented name, quotes and a line break, and a character beyond U+FFFF (written by the
    // JSON writer as a surrogate pair).
    const Console console{ { { mv::utf8 ("usb:\xf0\x9f\x8e\xb9"),
                               mv::utf8 ("P\xc3\xa9"
                                         "dalier \"2\"\n"),
                               0, Division::pedal },
                             { "hw:2", mv::utf8 ("\xe2\x88\x9e \xf0\x9d\x84\x9e"), 5,
                               Division::positive } } };
    const auto written = mv::organ::consoleToJson (console);
    // The line break inside the name has to be escaped, so the settings text stays on one line.
    EXPECT_FALSE (written.containsChar ('\n'));
    EXPECT_EQ (mv::organ::consoleFromJson (written), console);

    // A half pair with no partner cannot come back; it reads as the replacement character.
    EXPECT_EQ (mv::organ::consoleFromJson ("[{\"device\":\"a\\ud83d\",\"division\":\"pedal\"}]")
                   .bindings.at (0)
                   .device,
               mv::utf8 ("a\xef\xbf\xbd"));
}

TEST (OrganConsole, HostileTextsGiveAnEmptyConsole)
{
    // The closing brace is left off so that each case can add one more member to an otherwise
    // valid binding.
    const juce::String element ("{\"device\":\"a\",\"division\":\"pedal\"");
    // For a depth of 3 this gives "[[[]]]".
    const auto nested = [] (int depth)
    { return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth); };

    struct Case
    {
        juce::String text;
        size_t bindings;
    };
    // The cases come in near pairs, so a limit that is too strict shows up as well as one that is
    // too loose. Nesting of 62 inside the outer array and object makes 64 levels and is read,
    // while 63 makes 65 and is refused. A 20-digit integer too large for 64 bits refuses the whole
    // text, but one of 18 digits passes. Brackets inside a string do not count as nesting.
    const Case cases[] = {
        { juce::String::repeatedString ("[", 100000), 0 },
        { "[" + element + ",\"x\":['\"'," + juce::String::repeatedString ("[", 100000) + "]", 0 },
        { "[" + element + ",\"x\":" + nested (62) + "}]", 1 }, // 64 levels in all
        { "[" + element + ",\"x\":" + nested (63) + "}]", 0 },
        { "[" + element + ",\"m\":78368488883648488888}]", 0 },
        { "[" + element + ",\"m\":-999999999999999999}]", 1 },
        { "[" + element + ",\"x\":1e11111111111}]", 0 },
        { "[" + element + ",\"x\":1e-000000000000000000000000000007}]", 1 },
        { "[" + element + ",\"x\":0.12345678901234567890123456789}]", 1 },
        { "[" + element + ",\"m\":" + mv::utf8 ("-\xc3\xa9") + "12345678901234567}]", 0 },
        { "[" + element + ",\"s\":\"1234567890123456789012345 [[[[\"}]", 1 },
        { "[" + element + "}," + juce::String::repeatedString (" ", 1 << 20) + "]", 0 },
    };
    // Only the first 80 characters go into the failure message, as some texts are 100000
    // characters long or more.
    for (const auto& c : cases)
        EXPECT_EQ (mv::organ::consoleFromJson (c.text).bindings.size(), c.bindings)
            << c.text.substring (0, 80);
}

TEST (OrganConsole, StoredBytesMustBeWellFormedUtf8)
{
    // The first byte can never occur in UTF-8.
    EXPECT_TRUE (mv::organ::consoleFromJsonBytes ("\xFB\x5B\x69").bindings.empty());
    // C3 opens a two-byte character, but a quote follows it, so the whole text is refused. With
    // its second byte, A9, the same text gives its binding.
    EXPECT_TRUE (mv::organ::consoleFromJsonBytes ("[{\"device\":\"\xC3\",\"division\":\"pedal\"}]").bindings.empty());
    EXPECT_EQ (mv::organ::consoleFromJsonBytes ("[{\"device\":\"\xC3\xA9\",\"division\":\"pedal\"}]").bindings.size(), 1u);
}

TEST (OrganConsole, FormerPedalInputAndDivisionNames)
{
    // Without a device there is nothing to bind, even if a name was stored.
    EXPECT_TRUE (mv::organ::legacyConsole ("", "Keys").bindings.empty());
    EXPECT_EQ (mv::organ::legacyConsole ("hw:3", "Ped"),
               (Console{ { { "hw:3", "Ped", 0, Division::pedal } } }));

    // Case, accents and blanks around the name are ignored, but the rest must match in full: the
    // plural, a space in place of the hyphen and a number are all refused.
    const std::pair<const char*, std::optional<Division>> names[] = {
        { "great", Division::great },
        { "Grand-Orgue", Division::great },
        { " GO ", Division::great },
        { "swell", Division::swell },
        { "recit", Division::swell },
        { " R\xc3\x89"
          "CIT\t",
          Division::swell },
        { "choir", Division::positive },
        { "Positive", Division::positive },
        { "positif", Division::positive },
        { "pedal", Division::pedal },
        { "pedale", Division::pedal },
        { "p\xc3\xa9"
          "dale",
          Division::pedal },
        { "", std::nullopt },
        { "pedals", std::nullopt },
        { "grand orgue", std::nullopt },
        { "0", std::nullopt },
    };
    for (const auto& [name, division] : names)
        EXPECT_EQ (mv::organ::divisionFromName (mv::utf8 (name)), division) << name;

    // The name written for each division must be one that reading accepts, or saved bindings would
    // be lost.
    for (int i = 0; i < mv::organ::divisionCount; ++i)
    {
        const auto d = static_cast<Division> (i);
        EXPECT_EQ (mv::organ::divisionFromName (mv::organ::divisionJsonName (d)), d);
    }
}

// A binding moves to a new identifier only if its own is gone and exactly one device carries its
// name. The return value tells whether something changed.
TEST (OrganConsole, RelinksAMovedDeviceByItsName)
{
    // The pairs hold name first and identifier second, the order in which MidiDeviceInfo is
    // filled.
    auto devices = [] (std::initializer_list<std::pair<const char*, const char*>> list)
    {
        juce::Array<juce::MidiDeviceInfo> out;
        for (const auto& [name, id] : list)
            out.add ({ name, id });
        return out;
    };

    Console console{ { { "old", "Keys", 0, Division::great }, { "gone", "", 0, Division::swell } } };
    EXPECT_FALSE (console.relinkDevices (devices ({ { "Keys", "a" }, { "Keys", "b" } })));   // ambiguous
    // The other device named "Keys" is ignored here, because the bound identifier is still in the
    // list.
    EXPECT_FALSE (console.relinkDevices (devices ({ { "Keys", "a" }, { "Keys", "old" } }))); // still there
    EXPECT_TRUE (console.relinkDevices (devices ({ { "Keys", "new" }, { "Other", "x" } })));
    EXPECT_EQ (console.bindings[0].device, "new");
    EXPECT_EQ (console.bindings[1].device, "gone"); // no name: left alone
}
