/*
 * Reduces the console's bindings to a manual count and a pedal flag, then turns that summary into
 * the translated label.
 */
#include "app/mainscreen/ConsoleLabel.h"

#include "i18n/Translation.h"

#include <array>
#include <initializer_list>

namespace mv::organ
{
ConsoleSummary consoleSummary (const Console& console)
{
    // One flag per division makes repeats harmless; a division whose index falls outside the array
    // is skipped.
    std::array<bool, divisionCount> used{};
    for (const auto& binding : console.bindings)
        if (const auto index = divisionIndex (binding.division); index >= 0 && index < divisionCount)
            used[static_cast<size_t> (index)] = true;

    ConsoleSummary summary;
    for (const auto d : { Division::great, Division::swell, Division::positive })
        summary.manuals += used[static_cast<size_t> (divisionIndex (d))] ? 1 : 0;
    summary.pedal = used[static_cast<size_t> (divisionIndex (Division::pedal))];
    return summary;
}

juce::String consoleLabel (ConsoleSummary summary)
{
    if (summary.manuals <= 0)
        return summary.pedal ? i18n::translate ("Orgue : pédalier") : juce::String();

    // The manual part is translated first, with its plural, then placed whole into the pedal form:
    // "Orgue : 2 claviers" becomes %1.
    const auto manuals = i18n::translatePlural (summary.manuals, "Orgue : %1 clavier", "Orgue : %1 claviers");
    return summary.pedal ? i18n::translateWithArgs ("%1 + pédalier", { manuals }) : manuals;
}
} // namespace mv::organ
