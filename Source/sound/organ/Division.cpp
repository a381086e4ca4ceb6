/*
 * Gives each division a translated label for the screen and a fixed name for the settings, and
 * turns text back into a division. The fixed names bypass translation, so stored text does not
 * depend on the UI language. Each of them must stay in the alias table, or saved bindings would be
 * dropped on reading.
 */
#include "sound/organ/Division.h"

#include "i18n/TextCharacters.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

namespace mv::organ
{
juce::String divisionName (Division d)
{
    switch (d)
    {
        case Division::swell:
            return i18n::translate ("Récit");
        case Division::positive:
            return i18n::translate ("Positif");
        case Division::pedal:
            return i18n::translate ("Pédale");
        case Division::great:
        default:
            return i18n::translate ("Grand-Orgue");
    }
}

const char* divisionJsonName (Division d) noexcept
{
    switch (d)
    {
        case Division::swell:
            return "swell";
        case Division::positive:
            // Written as "choir" although the enumerator is positive; the lookup accepts both.
            return "choir";
        case Division::pedal:
            return "pedal";
        case Division::great:
        default:
            return "great";
    }
}

std::optional<Division> divisionFromName (const juce::String& name)
{
    struct Alias
    {
        const char* name; // lower case, UTF-8
        Division division;
    };
    // Entries must be lower case, because only the incoming text is folded before the comparison.
    static constexpr Alias aliases[] = {
        { "great", Division::great },      { "grand-orgue", Division::great },
        { "go", Division::great },         { "swell", Division::swell },
        { "recit", Division::swell },      { "récit", Division::swell },
        { "choir", Division::positive },   { "positive", Division::positive },
        { "positif", Division::positive }, { "pedal", Division::pedal },
        { "pedale", Division::pedal },     { "pédale", Division::pedal },
    };

    // The locale-free case table: "PÉDALE" is the pedal in a "C" process too.
    const auto wanted = text::toLowerCase (text::trim (name));
    for (const auto& alias : aliases)
        if (wanted == utf8 (alias.name))
            return alias.division;
    return std::nullopt;
}
} // namespace mv::organ
