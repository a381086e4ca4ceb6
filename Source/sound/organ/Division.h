#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace mv::organ
{
/** The four divisions of the organ: which keyboard (or the pedalboard) a pipe rank belongs to.

    The numbers are stored in the organ console settings and index the engine's divisions, so
    they must not change. Inside the sound engine a division travels as a MIDI channel: great
    organ 1, swell 3, positive 4, pedal 2.
*/
enum class Division : int
{
    great = 0,
    swell = 1,
    positive = 2,
    pedal = 3
};

inline constexpr int divisionCount = 4;

/** The division with this index, or nothing when a caller hands an index outside 0..3. */
constexpr std::optional<Division> divisionFromIndex (int index) noexcept
{
    if (index < 0 || index >= divisionCount)
        return std::nullopt;
    return static_cast<Division> (index);
}

constexpr int divisionIndex (Division d) noexcept { return static_cast<int> (d); }

/** The MIDI channel (1..16) on which the division's messages travel. */
constexpr int divisionChannel (Division d) noexcept
{
    constexpr int channels[divisionCount] = { 1, 3, 4, 2 };
    const auto i = divisionIndex (d);
    return i >= 0 && i < divisionCount ? channels[i] : 1;
}

/** The division a channel carries; a channel that carries none counts as the great organ. */
constexpr Division divisionForChannel (int channel) noexcept
{
    switch (channel)
    {
        case 3:
            return Division::swell;
        case 4:
            return Division::positive;
        case 2:
            return Division::pedal;
        default:
            return Division::great;
    }
}

/** The division's name in the UI language. Any thread. */
juce::String divisionName (Division d);

/** The name the organ console setting writes: "great", "swell", "choir" or "pedal". */
const char* divisionJsonName (Division d) noexcept;

/** The division a stored or typed name stands for, compared trimmed and in lower case: the
    written names, and "grand-orgue", "go", "recit", "récit", "positive", "positif", "pedale",
    "pédale". Nothing for any other text. Any thread. */
std::optional<Division> divisionFromName (const juce::String& name);
} // namespace mv::organ
