/*
 * Gives each organ division its French name, translated for display; a value outside the four gets
 * the same name as great.
 */
#include "sound/OrganDivision.h"

#include "i18n/Translation.h"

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
} // namespace mv::organ
