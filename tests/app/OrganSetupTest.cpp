/*
 * Checks three organ rules that work without a window: the text describing the connected console,
 * the organ sound a song asks for, and the pedal split point. The console is first reduced to a
 * count of manuals and a pedal flag, from which the translated label is made. The song's sound is
 * looked up through a catalogue function passed as an argument. The label test changes the global
 * language and catalogue, so it ends by setting French again.
 */
#include "app/mainscreen/ConsoleLabel.h"
#include "app/mainscreen/PedalSplit.h"
#include "app/mainscreen/SongOrganRow.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "sound/InstrumentCatalogue.h"

#include <gtest/gtest.h>

using mv::organ::Console;
using mv::organ::Division;

TEST (OrganSetup, ConsoleLabelCountsEachDivisionOnce)
{
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    // Gives every binding its own device name, so a division listed twice looks like two devices
    // playing the same division.
    const auto bind = [] (std::initializer_list<Division> divisions)
    {
        Console console;
        int n = 0;
        for (const auto d : divisions)
            console.bindings.push_back ({ "dev" + juce::String (n++), "", 0, d });
        return console;
    };
    const std::pair<Console, const char*> cases[] = {
        { bind ({}), "" },
        { bind ({ Division::pedal }), "Orgue : pédalier" },
        { bind ({ Division::great }), "Orgue : 1 clavier" },
        { bind ({ Division::great, Division::pedal }), "Orgue : 1 clavier + pédalier" },
        { bind ({ Division::swell, Division::great }), "Orgue : 2 claviers" },
        { bind ({ Division::pedal, Division::swell, Division::positive }), "Orgue : 2 claviers + pédalier" },
        { bind ({ Division::swell, Division::swell, Division::pedal, Division::pedal }),
          "Orgue : 1 clavier + pédalier" },
    };
    // Distinct divisions are counted, not bindings, and the pedal is never a manual: two swell and
    // two pedal bindings give "1 clavier + pédalier".
    for (const auto& [console, label] : cases)
        EXPECT_EQ (mv::organ::consoleLabel (mv::organ::consoleSummary (console)), mv::utf8 (label)) << label;

    // The pedal wraps the translated manuals text.
    auto strings = std::make_unique<juce::DynamicObject>();
    // A plural entry is an object of forms. Count 1 picks "one" and 3 picks "other", and the
    // French text serves as the key.
    auto forms = std::make_unique<juce::DynamicObject>();
    forms->setProperty ("one", "Organ: %1 manual");
    forms->setProperty ("other", "Organ: %1 manuals");
    strings->setProperty ("Orgue : %1 claviers", juce::var (forms.release()));
    strings->setProperty (juce::Identifier (mv::utf8 ("%1 + pédalier")), "%1 + pedalboard");
    // juce::var shares ownership of a DynamicObject by reference count, so each unique_ptr has to
    // release its object when handing it over.
    ASSERT_TRUE (mv::i18n::setCatalogues ("en", juce::var (strings.release()), juce::var()));
    // The manuals text is made first, "Organ: 1 manual", and then put in place of %1 in the pedal
    // text.
    EXPECT_EQ (mv::organ::consoleLabel ({ 1, true }), "Organ: 1 manual + pedalboard");
    EXPECT_EQ (mv::organ::consoleLabel ({ 3, false }), "Organ: 3 manuals");
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
}

TEST (OrganSetup, SongOrganRow)
{
    const auto catalog = mv::organ::pianoSoundCatalog();
    // The row used when an organ song names no usable preset.
    const int fonds8 = mv::instruments::indexOf ("fonds8");
    ASSERT_GE (fonds8, 0);
    EXPECT_EQ (catalog ("fonds8"), fonds8);
    EXPECT_EQ (catalog ("queue"), -1); // a piano row
    EXPECT_EQ (catalog ("no such row"), -1);

    // Another organ row, to tell a chosen preset from the fallback.
    int otherOrgan = -1;
    for (const auto* entry : mv::instruments::inFamily (mv::instruments::organFamily))
        if (entry->index != fonds8 && otherOrgan < 0)
            otherOrgan = entry->index;
    ASSERT_GE (otherOrgan, 0);
    const auto other = mv::instruments::at (otherOrgan)->identifier;

    // An empty manual addresses the whole organ; a named one makes the event count for that manual
    // alone.
    const auto preset = [] (double beat, const juce::String& code, const char* manual = "")
    {
        mv::OrganEvent event;
        event.beat = beat;
        event.kind = mv::OrganEvent::presetChange;
        event.preset = code;
        event.manual = manual;
        return event;
    };
    const auto song = [] (const char* instrument, const juce::String& code,
                          std::vector<mv::OrganEvent> events, bool pedalNote = false)
    {
        mv::Song s;
        s.instrument = instrument;
        s.preset = code;
        s.organEvents = std::move (events);
        s.notes.push_back ({ 0.0, 1.0, 60, 0 });
        if (pedalNote)
            s.notes.push_back ({ 1.0, 1.0, 36, 2 });
        return s;
    };

    // Keeps a valid organ preset code and changes only the kind, so the case fails if the code is
    // read without looking at the kind.
    auto expression = preset (0.0, other);
    expression.kind = mv::OrganEvent::expressionChange;

    struct Case
    {
        const char* what;
        mv::Song song;
        std::optional<int> row;
    };
    // No value means the song does not call for an organ. A preset at beat 4 or for one manual
    // shows that it does, yet does not set the opening sound, so fonds8 is used. The song's own
    // preset wins over an event at beat 0.
    const Case cases[] = {
        { "a piano song", song ("piano", "", {}), std::nullopt },
        { "organ with no preset", song ("organ", "", {}), fonds8 },
        { "one pedal note", song ("piano", "", {}, true), fonds8 },
        { "the song's preset", song ("", other, {}), otherOrgan },
        { "a preset that is no organ", song ("piano", "queue", { preset (0.0, "queue") }), std::nullopt },
        { "a preset at beat 0", song ("", "", { preset (0.0, other) }), otherOrgan },
        { "a later preset", song ("", "", { preset (4.0, other) }), fonds8 },
        { "a preset for a manual", song ("", "", { preset (0.0, other, "swell") }), fonds8 },
        { "the song's preset first", song ("", "fonds8", { preset (0.0, other) }), fonds8 },
        { "an expression change", song ("", "", { expression }), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mv::organ::songOrganRow (c.song, catalog), c.row) << c.what;
}

TEST (OrganSetup, PedalSplitSnapsToTheNearestAllowedNote)
{
    // Each pair holds a first note and the split that applies from there on. The allowed splits
    // are 36, 41, 43, 48 and 53: 38 is 2 from 36 and 3 from 41, so it goes down, while 39 goes up.
    // Note 42 is equally far from 41 and 43 and takes the lower.
    const std::pair<int, int> expected[] = { { 30, 36 }, { 38, 36 }, { 39, 41 }, { 42, 41 }, { 43, 43 },
                                             { 45, 43 }, { 46, 48 }, { 50, 48 }, { 51, 53 }, { 60, 53 } };
    for (int note = 30; note <= 60; ++note)
    {
        const int split = mv::organ::snapPedalSplit (note);
        // The last pair that starts at or below the note wins, so the table has to stay in
        // ascending order.
        int want = 0;
        for (const auto& [from, to] : expected)
            if (note >= from)
                want = to;
        EXPECT_EQ (split, want) << note;
    }
    // The extremes must still end on the first and last split; a plain int difference such as min
    // - 36 would overflow.
    EXPECT_EQ (mv::organ::snapPedalSplit (std::numeric_limits<int>::min()), 36);
    EXPECT_EQ (mv::organ::snapPedalSplit (std::numeric_limits<int>::max()), 53);
}
