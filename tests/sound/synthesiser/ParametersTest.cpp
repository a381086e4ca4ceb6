/*
 * Checks the parameter table, the numbered presets and the synthesiser rows of the instrument
 * catalogue against values written out by hand. A preset is an array with one number per table
 * row, so ids go through indexOfParameter to reach a slot in either. The preset test starts from
 * defaultPreset, applies the entries of presetChanges with valueOf turning choice names into
 * numbers, and compares the result with makePreset slot by slot. The catalogue test reads the same
 * map, so a synthesiser row that uses a new preset number needs an entry there too.
 */
#include "sound/synthesiser/Parameters.h"
#include "sound/InstrumentCatalogue.h"
#include "sound/synthesiser/Presets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{
using namespace vesk::sarnel;

TEST (SynthParameters, TableIsConsistent)
{
    const auto& table = parameterTable();
    // The set stores views, not copies, so it relies on the table's text staying alive throughout
    // the loop.
    std::set<std::string_view> ids;
    for (int i = 0; i < parameterCount; ++i)
    {
        const auto& row = table[(size_t) i];
        // insert reports false when the id is already present, so the later row of a duplicate
        // pair is the one named in the failure.
        EXPECT_TRUE (ids.insert (row.id).second) << "duplicate " << row.id;
        // The lookup has to be the exact inverse of the row position, because presets are indexed
        // by position and addressed by id.
        EXPECT_EQ (indexOfParameter (row.id), i);
        // Both bounds are inclusive, so a default may sit on the edge of its range: "b.on"
        // defaults to 0, which is also the minimum of a choice.
        EXPECT_LE (row.minimum, row.defaultValue) << row.id;
        EXPECT_LE (row.defaultValue, row.maximum) << row.id;
        if (row.kind == ParamKind::choice)
        {
            // One entry per value of the range, no more.
            EXPECT_EQ (row.minimum, 0.0) << row.id;
            // choiceName gives empty text past the end of a list, so these two checks pin its
            // length: with a maximum of 7, entry 7 must have a name and entry 8 must not.
            EXPECT_FALSE (choiceName (row.choices, (int) row.maximum).empty()) << row.id;
            EXPECT_TRUE (choiceName (row.choices, (int) row.maximum + 1).empty()) << row.id;
        }
        else
        {
            EXPECT_TRUE (row.choices.empty()) << row.id;
        }
    }

    // Osc B repeats Osc A except for its switch.
    for (int i = 0; i < param::oscBlockSize; ++i)
    {
        // Osc A is read from row i without an offset, so this loop depends on its block being the
        // first in the table.
        const auto& a = table[(size_t) i];
        const auto& b = table[(size_t) (param::oscB + i)];
        // substr (2) drops the "a." prefix, so "a.level" has to reappear as "b.level" at the same
        // place in the block.
        EXPECT_EQ ("b." + std::string (a.id.substr (2)), b.id);
        EXPECT_EQ (a.name, b.name);
        // The names are identical in both blocks, so the group is what tells the two oscillators
        // apart on display.
        EXPECT_EQ (b.group, "Osc B");
        EXPECT_EQ (a.choices, b.choices);
        // Row 0 of the block is the switch. There the right side is 1.0, which pins Osc A to on;
        // for the other rows the defaults of the two blocks are compared with each other.
        EXPECT_EQ (a.defaultValue, i == 0 ? 1.0 : b.defaultValue);
    }
    EXPECT_EQ (table[param::oscB].defaultValue, 0.0);
    // An unknown id gives -1, which a cast to size_t would turn into a huge index, so a caller
    // unsure of its id must test the result first.
    EXPECT_EQ (indexOfParameter ("nothing"), -1);
}

TEST (SynthParameters, NamedIndicesMatchTheTable)
{
    // Presets are also indexed directly by these constants. A row inserted without moving the
    // constants behind it would send a setting to its neighbour's slot, and rows sampled from many
    // groups catch such a shift. Slots of the modulation matrix count from 0 in code but from 1 in
    // the ids, so modDestination (4) is "mod5.dst".
    const std::pair<const char*, int> rows[] = {
        { "a.on", param::osc (param::oscA, param::oscOn) },
        { "a.phase", param::osc (param::oscA, param::oscPhaseRandom) },
        { "b.unison", param::osc (param::oscB, param::oscUnison) },
        { "sub.level", param::subLevel },
        { "noise.color", param::noiseColour },
        { "filter.env", param::filterEnvAmount },
        { "env2.r", param::env2Release },
        { "lfo2.mode", param::lfo2Mode },
        { "voice.vel", param::voiceVelocity },
        { "macro4", param::macro4 },
        { "mod1.src", param::modSource (0) },
        { "mod5.dst", param::modDestination (4) },
        { "mod8.amt", param::modAmount (7) },
        { "dist.on", param::distOn },
        { "delay.pingpong", param::delayPingPong },
        { "reverb.damp", param::reverbDamping },
        { "master.volume", param::masterVolume },
    };
    for (const auto& [id, index] : rows)
        EXPECT_EQ (indexOfParameter (id), index) << id;
}

TEST (SynthParameters, DefaultsAndChoiceLists)
{
    const auto p = defaultPreset();
    // Choices appear here as entry numbers: the 7 of "delay.sync" is the entry checked by name
    // further down.
    const std::pair<const char*, double> defaults[] = {
        { "a.level", 0.7 },  { "a.detune", 0.25 },   { "a.phase", 0.6 },      { "filter.cutoff", 8000 },
        { "env1.d", 0.3 },   { "env2.s", 0 },        { "lfo2.rate", 0.25 },   { "voice.poly", 12 },
        { "voice.bend", 2 }, { "delay.sync", 7 },    { "delay.time", 375 },   { "delay.pingpong", 1 },
        { "dist.mix", 1 },   { "reverb.mix", 0.25 }, { "master.volume", -3 },
    };
    for (const auto& [id, value] : defaults)
        EXPECT_EQ (p[(size_t) indexOfParameter (id)], value) << id;

    const auto& table = parameterTable();
    // Ids given to this helper must exist, since it indexes the table without testing for -1.
    auto entry = [&] (const char* id, int i)
    { return choiceName (table[(size_t) indexOfParameter (id)].choices, i); };
    EXPECT_EQ (entry ("delay.sync", 7), "1/8 D");
    // The delay and the LFOs have different sync lists: "1/8 D" is entry 7 in one and 13 in the
    // other, so an entry number can't be carried across.
    EXPECT_EQ (entry ("lfo1.sync", 13), "1/8 D");
    EXPECT_EQ (entry ("mod1.dst", 21), "LFO 2 Rate");
    EXPECT_EQ (entry ("mod1.src", 14), "Pitch Bend");
    EXPECT_EQ (entry ("sub.oct", 1), "-2");
    EXPECT_EQ (entry ("a.table", 7), "Crush");
    // An index below the list gives empty text, just like one past its end.
    EXPECT_EQ (entry ("filter.mode", -1), "");

    EXPECT_DOUBLE_EQ (delaySyncBeats (9), 1.0);
    EXPECT_DOUBLE_EQ (delaySyncBeats (12), 4.0);
    EXPECT_DOUBLE_EQ (lfoSyncBeats (1), 16.0);
    // Two thirds of a beat is a triplet length: three of them fill two beats.
    EXPECT_DOUBLE_EQ (lfoSyncBeats (9), 2.0 / 3.0);
    // Entry 0 has a length of zero beats, so a caller has to single it out before dividing by the
    // result.
    EXPECT_EQ (delaySyncBeats (0), 0.0);
}

TEST (SynthPresets, NumbersWithoutAPresetGiveTheDefaults)
{
    // The numbers cover zero, negatives, the gaps between used presets (6, 8, 10) and values past
    // the last one. Each falls back to the defaults, so makePreset itself gives no sign that a
    // number was unknown.
    for (int number : { 0, -1, -100, 6, 8, 10, 12, 1000 })
        EXPECT_EQ (makePreset (number), defaultPreset()) << number;
}

/** A preset change as written in the sound list: a number, or a choice by its entry name. */
struct Change
{
    // The pointers in this struct are not owned. The entries below pass string literals, which
    // outlive the map.
    const char* id;
    // Read only when choice is null; pick leaves it at 0.
    double value;
    const char* choice = nullptr;
};

// Gives the number to expect in the preset slot. A plain value passes straight through, while a
// choice is searched by name: "1/8 D" for "delay.sync" is found at i = 7 and returned as 7.0.
double valueOf (const Change& c)
{
    if (c.choice == nullptr)
        return c.value;
    // The id must already be known to exist; the preset test asserts that before it calls this.
    const auto& row = parameterTable()[(size_t) indexOfParameter (c.id)];
    // The maximum is itself a valid entry, hence the <=. The names are compared as text, and the
    // first match wins.
    for (int i = 0; i <= (int) row.maximum; ++i)
        if (choiceName (row.choices, i) == c.choice)
            return i;
    ADD_FAILURE() << c.id << " has no entry " << c.choice;
    // ADD_FAILURE does not stop the test, so a value is still needed. Choice ranges start at 0, so
    // -1 can't be mistaken for an entry.
    return -1;
}

// Naming the entry ties the expectation to the sound and not to the list order: if a list is
// reordered, the expected number follows the name.
Change pick (const char* id, const char* entry) { return { id, 0, entry }; }

// Every preset differs from the defaults in exactly these values (a value equal to its default
// is listed where the sound names it, and is simply not a difference).
const std::map<int, std::vector<Change>> presetChanges = {
    { 1,
      { { "a.pos", 0.5 },
        { "a.unison", 7 },
        { "a.detune", 0.35 },
        { "a.width", 0.9 },
        pick ("b.on", "On"),
        { "b.pos", 0.5 },
        { "b.oct", 1 },
        { "b.level", 0.4 },
        { "b.unison", 5 },
        { "b.detune", 0.25 },
        pick ("filter.mode", "LP 24"),
        { "filter.cutoff", 9000 },
        { "filter.reso", 0.15 },
        { "env1.a", 0.003 },
        { "env1.d", 0.4 },
        { "env1.s", 0.9 },
        { "env1.r", 0.35 },
        { "lfo1.rate", 5.5 },
        pick ("mod1.src", "Mod Wheel"),
        pick ("mod1.dst", "A Pitch"),
        { "mod1.amt", 0.01 },
        pick ("mod2.src", "LFO 1"),
        pick ("mod2.dst", "A Pitch"),
        { "mod2.amt", 0.004 },
        pick ("delay.on", "On"),
        pick ("delay.sync", "1/8 D"),
        { "delay.fb", 0.35 },
        { "delay.mix", 0.2 },
        pick ("reverb.on", "On"),
        { "reverb.size", 0.6 },
        { "reverb.decay", 0.45 },
        { "reverb.mix", 0.18 } } },
    { 2,
      { pick ("a.table", "Formant"),
        { "a.pos", 0.3 },
        pick ("a.warpmode", "Bend"),
        { "a.oct", -1 },
        { "a.unison", 3 },
        { "a.detune", 0.15 },
        { "sub.level", 0.7 },
        pick ("filter.mode", "LP 24"),
        { "filter.cutoff", 600 },
        { "filter.reso", 0.45 },
        { "filter.drive", 0.5 },
        { "filter.key", 0.5 },
        { "env1.a", 0.002 },
        { "env1.d", 0.3 },
        { "env1.s", 1 },
        { "env1.r", 0.12 },
        pick ("lfo1.shape", "Sine"),
        pick ("lfo1.sync", "1/8"),
        pick ("voice.mode", "Legato"),
        pick ("mod1.src", "LFO 1"),
        pick ("mod1.dst", "A Position"),
        { "mod1.amt", 0.35 },
        pick ("mod2.src", "LFO 1"),
        pick ("mod2.dst", "Cutoff"),
        { "mod2.amt", 0.3 },
        pick ("mod3.src", "Macro 1"),
        pick ("mod3.dst", "A Warp"),
        { "mod3.amt", 1 },
        pick ("dist.on", "On"),
        { "dist.drive", 0.35 },
        { "dist.mix", 0.5 } } },
    { 3,
      { pick ("a.table", "FM"),
        { "a.pos", 0.15 },
        { "a.unison", 2 },
        { "a.detune", 0.1 },
        pick ("b.on", "On"),
        pick ("b.table", "Basic"),
        { "b.pos", 0 },
        { "b.oct", 1 },
        { "b.level", 0.3 },
        pick ("filter.mode", "LP 12"),
        { "filter.cutoff", 1500 },
        { "filter.env", 0.5 },
        { "env1.a", 0.001 },
        { "env1.d", 0.6 },
        { "env1.s", 0 },
        { "env1.r", 0.4 },
        { "env2.a", 0.001 },
        { "env2.d", 0.35 },
        { "env2.s", 0 },
        { "env2.r", 0.3 },
        pick ("mod1.src", "Env 2"),
        pick ("mod1.dst", "A Position"),
        { "mod1.amt", 0.45 },
        pick ("mod2.src", "Velocity"),
        pick ("mod2.dst", "Cutoff"),
        { "mod2.amt", 0.2 },
        pick ("delay.on", "On"),
        pick ("delay.sync", "1/8 D"),
        { "delay.mix", 0.2 },
        pick ("reverb.on", "On"),
        { "reverb.size", 0.7 },
        { "reverb.decay", 0.55 },
        { "reverb.mix", 0.3 },
        { "master.volume", -3 } } },
    { 4,
      { pick ("a.table", "Vocal"),
        { "a.pos", 0.2 },
        { "a.unison", 4 },
        { "a.detune", 0.2 },
        { "a.phase", 1 },
        pick ("b.on", "On"),
        pick ("b.table", "Formant"),
        { "b.pos", 0.4 },
        { "b.level", 0.45 },
        { "b.unison", 3 },
        { "b.phase", 1 },
        { "filter.cutoff", 3500 },
        { "env1.a", 1.2 },
        { "env1.d", 1 },
        { "env1.s", 0.8 },
        { "env1.r", 2.5 },
        { "lfo1.rate", 0.3 },
        pick ("lfo2.shape", "Smooth"),
        { "lfo2.rate", 0.12 },
        pick ("lfo2.mode", "Free"),
        pick ("mod1.src", "LFO 2"),
        pick ("mod1.dst", "A Position"),
        { "mod1.amt", 0.45 },
        pick ("mod2.src", "LFO 1"),
        pick ("mod2.dst", "B Position"),
        { "mod2.amt", 0.1 },
        pick ("chorus.on", "On"),
        { "chorus.mix", 0.4 },
        pick ("reverb.on", "On"),
        { "reverb.size", 0.9 },
        { "reverb.decay", 0.8 },
        { "reverb.mix", 0.35 },
        { "master.volume", 1 } } },
    { 5,
      { pick ("a.table", "Organ"),
        { "a.pos", 0.3 },
        { "a.phase", 0 },
        pick ("filter.on", "Off"),
        { "env1.a", 0.004 },
        { "env1.d", 0.1 },
        { "env1.s", 1 },
        { "env1.r", 0.12 },
        { "lfo1.rate", 5.8 },
        pick ("mod1.src", "LFO 1"),
        pick ("mod1.dst", "A Pitch"),
        { "mod1.amt", 0.006 },
        pick ("mod2.src", "Mod Wheel"),
        pick ("mod2.dst", "A Position"),
        { "mod2.amt", 0.5 },
        pick ("dist.on", "On"),
        pick ("dist.type", "Tube"),
        { "dist.drive", 0.15 },
        { "dist.mix", 0.5 },
        pick ("chorus.on", "On"),
        { "chorus.rate", 0.9 },
        { "chorus.mix", 0.35 } } },
    { 7,
      { pick ("a.table", "Sync"),
        { "a.pos", 0 },
        { "a.unison", 3 },
        { "a.detune", 0.1 },
        { "filter.cutoff", 12000 },
        { "env2.a", 0.001 },
        { "env2.d", 0.6 },
        { "env2.s", 0.1 },
        { "env2.r", 0.3 },
        { "lfo1.rate", 5.5 },
        pick ("voice.mode", "Mono"),
        { "voice.glide", 0.08 },
        pick ("mod1.src", "Env 2"),
        pick ("mod1.dst", "A Position"),
        { "mod1.amt", 0.8 },
        pick ("mod2.src", "Mod Wheel"),
        pick ("mod2.dst", "A Pitch"),
        { "mod2.amt", 0.01 },
        pick ("mod3.src", "LFO 1"),
        pick ("mod3.dst", "A Pitch"),
        { "mod3.amt", 0.003 },
        pick ("delay.on", "On"),
        pick ("delay.sync", "1/4"),
        { "delay.mix", 0.2 },
        { "master.volume", 2 } } },
    { 9,
      { { "a.pos", 0.5 },
        { "a.unison", 8 },
        { "a.detune", 0.45 },
        { "a.width", 1 },
        { "a.phase", 1 },
        pick ("b.on", "On"),
        { "b.pos", 0.5 },
        { "b.oct", 1 },
        { "b.level", 0.5 },
        { "b.unison", 6 },
        { "b.detune", 0.3 },
        { "b.phase", 1 },
        { "filter.cutoff", 6000 },
        { "env1.a", 0.01 },
        { "env1.d", 0.5 },
        { "env1.s", 0.7 },
        { "env1.r", 0.5 },
        pick ("delay.on", "On"),
        pick ("delay.sync", "1/4 D"),
        { "delay.mix", 0.25 },
        pick ("reverb.on", "On"),
        { "reverb.mix", 0.3 } } },
    { 11,
      { { "a.pos", 0.25 },
        { "a.oct", -1 },
        { "a.level", 1 },
        { "sub.level", 1 },
        pick ("filter.mode", "LP 24"),
        { "filter.cutoff", 400 },
        { "filter.key", 0.5 },
        { "env1.a", 0.002 },
        { "env1.d", 0.2 },
        { "env1.s", 1 },
        { "env1.r", 0.1 },
        pick ("voice.mode", "Mono"),
        { "voice.glide", 0.03 },
        pick ("dist.on", "On"),
        { "dist.drive", 0.2 },
        { "dist.mix", 0.4 },
        { "master.volume", 3 } } },
};

// Works in both directions: a listed value must be applied, and a slot that isn't listed must keep
// its default. An entry may repeat a default without harm, as "master.volume" -3 does in preset 3
// and "delay.sync" "1/8 D" does in preset 1.
TEST (SynthPresets, EachPresetChangesExactlyItsValues)
{
    const auto defaults = defaultPreset();
    for (const auto& [number, changes] : presetChanges)
    {
        // A fresh copy for each preset keeps the changes of one from leaking into the next.
        auto expected = defaults;
        for (const auto& c : changes)
        {
            const int index = indexOfParameter (c.id);
            // ASSERT leaves the test here, before a -1 could be used as an index.
            ASSERT_GE (index, 0) << c.id;
            // If an id were listed twice, the later entry would win.
            expected[(size_t) index] = valueOf (c);
        }
        const auto actual = makePreset (number);
        for (int i = 0; i < parameterCount; ++i)
            EXPECT_EQ (actual[(size_t) i], expected[(size_t) i])
                << "preset " << number << " " << parameterTable()[(size_t) i].id;

        // No sound changes the voice count or the bend range.
        EXPECT_EQ (actual[param::voicePolyphony], 12.0);
        // These are written as literals because the loop above compares with the defaults and
        // would accept a default that had moved.
        EXPECT_EQ (actual[param::voiceBendRange], 2.0);
    }
}

// The catalogue's synthesiser rows name the presets of the sound list, and each is a real sound.
TEST (SynthPresets, CatalogueRowsNameTheirPresets)
{
    const std::map<std::string, int> presetOfRow = {
        { "synthe-solo", 1 },  { "basse-vibrante", 2 },  { "synthe-cristal", 3 },
        { "nappe-voix", 4 },   { "synthe-tirettes", 5 }, { "synthe-solo-synchro", 7 },
        { "synthe-large", 9 }, { "basse-profonde", 11 },
    };
    int synthRows = 0;
    for (const auto& row : mv::instruments::catalogue)
    {
        // modelOrPreset is taken as a preset number only for rows of this engine.
        if (row.engine != mv::instruments::synthEngine)
            continue;
        ++synthRows;
        // Asserted so that at() below can't throw for a row missing from the map.
        ASSERT_TRUE (presetOfRow.count (row.identifier)) << row.identifier;
        EXPECT_EQ (row.modelOrPreset, presetOfRow.at (row.identifier)) << row.identifier;
        // Unknown numbers yield the defaults, so a difference from them shows that the number
        // really has a preset.
        EXPECT_NE (makePreset (row.modelOrPreset), defaultPreset()) << row.identifier;
        // Makes sure the values of the preset are pinned by the test above as well.
        EXPECT_TRUE (presetChanges.count (row.modelOrPreset)) << row.identifier;
    }
    // The loop sees only rows that exist, so a row dropped from the catalogue would go unnoticed
    // without this count.
    EXPECT_EQ (synthRows, 8);
}
} // namespace
