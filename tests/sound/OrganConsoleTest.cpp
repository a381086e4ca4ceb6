/*
 * Checks the table that ties MIDI devices to organ divisions: written as JSON, read back, and
 * repaired when a device returns under another identifier. Text with the wrong outer shape gives
 * an empty optional, while a bad binding inside readable text is dropped and its neighbours stay.
 * Stored bytes must also be well-formed UTF-8. The tests share no state, so their order doesn't
 * matter.
 */
#include "sound/OrganConsole.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using mv::organ::Console;
using mv::organ::Division;

TEST (OrganConsole, JsonRoundTrip)
{
    // A character past U+FFFF is written as a surrogate pair and must read back whole.
    const auto piano = juce::String::charToString (0x1F3B9);
    // The fields are device, name, channel and division. Channel 16 is the highest one accepted,
    // since 17 is dropped in the table of texts below.
    const Console console{ { { "hw:1", mv::utf8 ("Pédalier"), 0, Division::pedal },
                             { "hw:2", "Keys", 16, Division::swell },
                             { "usb " + piano, piano + " Clavier", 1, Division::great } } };
    const auto read = Console::fromJson (console.toJson());
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (*read, console);
    EXPECT_FALSE (console.toJson().containsChar ('\n'));
}

TEST (OrganConsole, ReadingSettingsTexts)
{
    struct Case
    {
        const char* text;
        int bindings; // -1: unreadable
    };
    // Blank text counts as no bindings, not as an error. The two huge channels fail the whole
    // text: the first exceeds 64 bits, the second the range of a double.
    const Case cases[] = {
        { "", 0 },
        { "   ", 0 },
        { "{\"bindings\":[]}", 0 },
        { "not json", -1 },
        { "[1,2]", -1 },
        { "{\"other\":1}", -1 },
        { "{\"bindings\":[{\"device\":\"a\",\"channel\":3,\"division\":1}]}", 1 },     // no name is fine
        { "{\"bindings\":[{\"device\":\"\",\"channel\":3,\"division\":1}]}", 0 },      // no device
        { "{\"bindings\":[{\"device\":\"a\",\"channel\":17,\"division\":1}]}", 0 },    // channel out of range
        { "{\"bindings\":[{\"device\":\"a\",\"channel\":1,\"division\":4}]}", 0 },     // no such division
        { "{\"bindings\":[{\"device\":\"a\",\"channel\":\"1\",\"division\":0}]}", 0 }, // not a number
        { "{\"bindings\":[{\"device\":\"a\",\"channel\":0,\"division\":3},5]}", 1 },
        { "{\"bindings\":[{\"device\":\"a\",\"channel\":78368488883648488888,\"division\":0}]}", -1 },
        { "{\"bindings\":[{\"device\":\"a\",\"channel\":1e11111111111,\"division\":0}]}", -1 },
    };
    for (const auto& c : cases)
    {
        const auto read = Console::fromJson (c.text);
        // Mapping an empty optional to -1 keeps refused text apart from text that reads well but
        // yields 0 bindings.
        EXPECT_EQ (read.has_value() ? static_cast<int> (read->bindings.size()) : -1, c.bindings) << c.text;
    }

    // Nesting past any setting's depth is refused, not recursed into.
    EXPECT_FALSE (
        Console::fromJson ("{\"bindings\":" + juce::String::repeatedString ("[", 100000)).has_value());
}

TEST (OrganConsole, StoredBytesMustBeWellFormedUtf8)
{
    // A five-byte lead byte: as a juce::String it made trimming read past the buffer.
    EXPECT_FALSE (Console::fromJsonBytes ("\xFB\x5B\x69").has_value());
    // 0xC3 opens a two-byte sequence, but the closing quote follows instead of a continuation
    // byte.
    EXPECT_FALSE (
        Console::fromJsonBytes ("{\"bindings\":[{\"device\":\"\xC3\",\"channel\":1,\"division\":0}]}")
            .has_value());
    const auto read = Console::fromJsonBytes (
        "{\"bindings\":[{\"device\":\"\xF0\x9F\x8E\xB9\",\"channel\":1,\"division\":0}]}");
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->bindings.at (0).device, juce::String::charToString (0x1F3B9));
}

TEST (OrganConsole, RelinksAMovedDeviceByItsName)
{
    auto devices = [] (std::initializer_list<std::pair<const char*, const char*>> list)
    {
        juce::Array<juce::MidiDeviceInfo> out;
        for (const auto& [name, id] : list)
            out.add ({ name, id });
        return out;
    };

    // The same console goes through the three calls, so the two refused ones must leave "old" in
    // place for the last to replace it.
    Console console{ { { "old", "Keys", 0, Division::great }, { "gone", "", 0, Division::swell } } };
    EXPECT_FALSE (console.relinkDevices (devices ({ { "Keys", "a" }, { "Keys", "b" } })));   // ambiguous
    EXPECT_FALSE (console.relinkDevices (devices ({ { "Keys", "a" }, { "Keys", "old" } }))); // still there
    EXPECT_TRUE (console.relinkDevices (devices ({ { "Keys", "new" }, { "Other", "x" } })));
    EXPECT_EQ (console.bindings[0].device, "new");
    EXPECT_EQ (console.bindings[1].device, "gone"); // no name: left alone
}
