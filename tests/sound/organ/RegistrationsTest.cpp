/*
 * Compares organ registrations, looked up by number, with expected stop levels and settings
 * written out as tables. A row lists only the stops that sound and the fields that differ from a
 * shared table of defaults, so a stray change to another listed field shows up as a failure. One
 * helper does the whole comparison for both tests: the first goes through numbers 0 to 10, the
 * second through the default registration and numbers that must fall back to it.
 */
#include "sound/organ/Registrations.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
using mv::organ::Registration;

// A pointer to member lets a table name a field as plain data; the helper reads it from a given
// registration with r.*field, so adding a field to the tables needs no new comparison code.
struct FieldChange
{
    // Only members of type double fit here, which is why polyphony appears in the tables as 24.0.
    double Registration::*field;
    double value;
};

// One expected registration, written as differences: a stop missing from the map must be at level
// 0, and a field missing from the changes must keep its default.
struct RegistrationCase
{
    int number;
    std::map<int, double> stops;
    std::vector<FieldChange> changes;
};

// Rows with an empty change list, such as 0 and 7, still have their scalar fields checked, against
// the defaults alone.
const std::vector<RegistrationCase> registrationCases = {
    { 0, { { 1, 0.8 }, { 2, 0.7 } }, {} },
    { 1,
      { { 1, 0.8 }, { 4, 0.6 } },
      { { &Registration::brightness, 0.45 },
        { &Registration::windNoise, 0.35 },
        { &Registration::chiff, 0.55 } } },
    { 2,
      { { 1, 0.7 }, { 2, 0.9 }, { 5, 0.8 }, { 7, 0.7 }, { 9, 0.7 } },
      { { &Registration::brightness, 0.65 },
        { &Registration::reverbMix, 0.35 },
        { &Registration::reverbSize, 0.75 } } },
    { 3,
      { { 1, 0.8 }, { 5, 0.7 }, { 6, 0.5 }, { 8, 0.4 }, { 10, 0.9 }, { 11, 0.5 } },
      { { &Registration::brightness, 0.7 },
        { &Registration::reverbMix, 0.35 },
        { &Registration::reverbSize, 0.75 } } },
    { 4, { { 1, 0.8 }, { 4, 0.7 }, { 6, 0.6 }, { 7, 0.5 }, { 8, 0.5 } }, { { &Registration::chiff, 0.55 } } },
    { 5,
      { { 1, 0.6 }, { 11, 0.9 } },
      { { &Registration::tremulantRate, 5.2 }, { &Registration::tremulantDepth, 0.35 } } },
    { 6,
      { { 1, 0.3 }, { 3, 0.9 } },
      { { &Registration::chiff, 0.25 },
        { &Registration::tremulantDepth, 0.15 },
        { &Registration::detune, 0.9 },
        { &Registration::reverbMix, 0.4 } } },
    { 7, { { 0, 1.0 }, { 1, 0.6 }, { 2, 0.5 } }, {} },
    { 8,
      { { 1, 0.8 }, { 3, 0.7 }, { 4, 0.55 }, { 10, 0.45 } },
      { { &Registration::brightness, 0.7 },
        { &Registration::windNoise, 0.5 },
        { &Registration::chiff, 0.5 },
        { &Registration::windInstability, 0.6 },
        { &Registration::tremulantRate, 6.2 },
        { &Registration::tremulantDepth, 0.45 },
        { &Registration::stereoSpread, 0.4 },
        { &Registration::reverbMix, 0.12 },
        { &Registration::reverbSize, 0.2 },
        { &Registration::reverbDamping, 0.6 } } },
    // No catalogue row names 9: it speaks with the default registration.
    { 9, { { 1, 0.8 }, { 2, 0.7 } }, {} },
    { 10,
      { { 0, 0.6 }, { 2, 0.8 }, { 5, 0.6 } },
      { { &Registration::reverbMix, 0.45 },
        { &Registration::reverbSize, 1.0 },
        { &Registration::reverbDamping, 0.35 } } },
};

// Every scalar field with its default value: a registration changes only what its row lists.
const std::vector<FieldChange> defaults = {
    { &Registration::brightness, 0.55 },   { &Registration::windNoise, 0.3 },
    { &Registration::chiff, 0.45 },        { &Registration::windInstability, 0.3 },
    { &Registration::tremulantRate, 5.5 }, { &Registration::tremulantDepth, 0.0 },
    { &Registration::detune, 0.2 },        { &Registration::pitchOfA, 440.0 },
    { &Registration::swellLevel, 1.0 },    { &Registration::stereoSpread, 0.7 },
    { &Registration::releaseTime, 0.03 },  { &Registration::velocitySensitivity, 0.0 },
    { &Registration::polyphony, 24.0 },    { &Registration::reverbMix, 0.3 },
    { &Registration::reverbSize, 0.6 },    { &Registration::reverbDamping, 0.45 },
    { &Registration::outputGainDb, 0.0 },
};

// Compares with EXPECT_EQ, so levels and settings must match their literals exactly. For
// registration 8, brightness starts from its default 0.55, finds the change to 0.7 and expects
// that, while detune finds no change and must stay at 0.2. The label tells which registration
// failed, since many go through here.
void expectRegistration (const Registration& r, const std::map<int, double>& stops,
                         const std::vector<FieldChange>& changes, const std::string& label)
{
    // Walks the stops rather than the map, so that a stop which should be silent but sounds is
    // caught too. A map key of stopCount or more would not be compared.
    for (int s = 0; s < mv::organ::stopCount; ++s)
    {
        const auto found = stops.find (s);
        EXPECT_EQ (r.stopLevels[(std::size_t) s], found == stops.end() ? 0.0 : found->second)
            << label << " stop " << s;
    }

    // The defaults table drives this loop: a field named only in a row's changes would go
    // unchecked, so a new scalar field must be added to the defaults as well.
    for (std::size_t i = 0; i < defaults.size(); ++i)
    {
        double expected = defaults[i].value;
        for (const auto& c : changes)
            if (c.field == defaults[i].field)
                expected = c.value;
        EXPECT_EQ (r.*(defaults[i].field), expected) << label << " field " << i;
    }
}

TEST (OrganRegistrations, EveryNumberedRegistration)
{
    for (const auto& c : registrationCases)
        expectRegistration (mv::organ::applyRegistration (c.number), c.stops, c.changes,
                            "registration " + std::to_string (c.number));
}

TEST (OrganRegistrations, DefaultAndNumbersOutsideTheTable)
{
    expectRegistration (mv::organ::defaultRegistration(), { { 1, 0.8 }, { 2, 0.7 } }, {}, "default");
    // 11 is the first number past the last row, and -1 and the smallest int would index before the
    // table if only the upper bound were tested.
    for (int number : { 0, 9, 11, -1, 1000, std::numeric_limits<int>::min() })
        expectRegistration (mv::organ::applyRegistration (number), { { 1, 0.8 }, { 2, 0.7 } }, {},
                            "registration " + std::to_string (number));
}
} // namespace
