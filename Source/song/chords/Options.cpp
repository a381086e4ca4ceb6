/*
 * Turns the chord options into settings names and back, and a chord symbol into its shown text.
 * Both directions go through one table per enum, so a name written by one is read by the other.
 * Unknown values and names fall back to value 0.
 */
#include "Options.h"

#include "i18n/NoteNames.h"

#include <array>

namespace mv
{
namespace
{
// A name's position is its enum value: reordering a table would change what saved settings mean.
const std::array<const char*, 3> writingNames{ "name", "code", "off" };
const std::array<const char*, 3> sourceNames{ "auto", "file", "notes" };
const std::array<const char*, 4> stepNames{ "auto", "bar", "half", "beat" };

template <typename Enum, size_t count>
juce::String nameOf (Enum value, const std::array<const char*, count>& names)
{
    const auto index = (int32_t) value;
    // The signed index lets a negative value be caught here too, before it becomes a size_t.
    return names[index >= 0 && index < (int32_t) count ? (size_t) index : 0];
}

template <typename Enum, size_t count>
Enum valueOf (const juce::String& name, const std::array<const char*, count>& names)
{
    for (size_t i = 0; i < count; ++i)
        if (name == names[i])
            return (Enum) i;
    // Matching is exact: "half" gives ChordStep::half, while "Half" ends here as automatic.
    return (Enum) 0;
}
} // namespace

juce::String chordWritingName (ChordWriting writing) { return nameOf (writing, writingNames); }

juce::String chordSourceName (ChordSource source) { return nameOf (source, sourceNames); }

juce::String chordStepName (ChordStep step) { return nameOf (step, stepNames); }

ChordWriting chordWritingFromName (const juce::String& name)
{
    return valueOf<ChordWriting> (name, writingNames);
}

ChordSource chordSourceFromName (const juce::String& name)
{
    return valueOf<ChordSource> (name, sourceNames);
}

ChordStep chordStepFromName (const juce::String& name) { return valueOf<ChordStep> (name, stepNames); }

juce::String chordLabel (const juce::String& symbol, ChordWriting writing)
{
    switch (writing)
    {
        case ChordWriting::off:
            return {};
        case ChordWriting::code:
            return symbol;
        // A value outside the enum is shown as name, agreeing with the fallback of nameOf().
        case ChordWriting::name:
        default:
            return i18n::localiseChordSymbol (symbol);
    }
}
} // namespace mv
