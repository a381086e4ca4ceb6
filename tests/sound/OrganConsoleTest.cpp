#include "sound/OrganConsole.h"
#include "i18n/Utf8.h"

#include <gtest/gtest.h>

using mv::organ::Console;
using mv::organ::Division;

TEST (OrganConsole, JsonRoundTrip)
{
    const Console console{ { { "hw:1", mv::utf8 ("Pédalier"), 0, Division::pedal },
                             { "hw:2", "Keys", 16, Division::swell } } };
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
    };
    for (const auto& c : cases)
    {
        const auto read = Console::fromJson (c.text);
        EXPECT_EQ (read.has_value() ? static_cast<int> (read->bindings.size()) : -1, c.bindings) << c.text;
    }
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

    Console console{ { { "old", "Keys", 0, Division::great }, { "gone", "", 0, Division::swell } } };
    EXPECT_FALSE (console.relinkDevices (devices ({ { "Keys", "a" }, { "Keys", "b" } })));   // ambiguous
    EXPECT_FALSE (console.relinkDevices (devices ({ { "Keys", "a" }, { "Keys", "old" } }))); // still there
    EXPECT_TRUE (console.relinkDevices (devices ({ { "Keys", "new" }, { "Other", "x" } })));
    EXPECT_EQ (console.bindings[0].device, "new");
    EXPECT_EQ (console.bindings[1].device, "gone"); // no name: left alone
}
