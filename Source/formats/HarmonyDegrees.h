#pragma once

/** The alterations of a chord symbol, as MusicXML writes them in `degree` elements after the
    chord's kind: a degree added (add9, or b9 when altered), a degree of the chord altered (#5,
    b5) or taken away (no3). Notation programs show them after the kind's text, in order,
    "Bb" "7" "b9" making "Bb7b9".

    Reading turns each degree into that text; writing splits a symbol's quality into a kind and
    such alterations ("7b9#11" is a dominant seventh with b9 and #11 added). Any thread. */

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace mv::score
{
struct HarmonyDegree
{
    enum Type
    {
        added,
        altered,
        subtracted
    };

    int32_t value = 0; // 1 to 13
    int32_t alter = 0; // -2 to 2 semitones
    Type type = added;

    bool operator== (const HarmonyDegree&) const = default;
};

/** The text a `degree` element adds to its symbol: "add9", "b9", "#11", "#5", "no3"; the
    `degree-type` and `degree-value` text attributes, when present, replace the type's word and
    the number. Empty for a degree printed elsewhere (`print-object` "no": the kind's text
    already holds it) or one whose value is not a number from 1 to 13. */
juce::String degreeText (const juce::XmlElement& degree);

/** The text of one degree, as degreeText() shows it. */
juce::String degreeText (const HarmonyDegree& degree);

/** A chord quality as a MusicXML kind and its degrees, whichever way the quality is spelt
    ("ma7", "maj7", "M7", "Δ7"; "mi7", "m7", "-7"; "mi7b5", "ø"; "dim7", "°7"; "aug", "+";
    "sus", "sus4"; "6/9", "69"; "m(maj7)"; parenthesised alterations): the longest leading part
    that a kind expresses, what that spelling holds beyond the kind ("69" is a sixth with an
    added ninth, "7sus4" a suspended fourth with a seventh), and the rest as alterations
    ("ma7#11" is a major seventh with #11 added). Nothing when no kind and alterations make the
    quality (the caller writes "other"). */
struct SplitQuality
{
    juce::String kind; // a MusicXML kind value
    std::vector<HarmonyDegree> degrees;
};
std::optional<SplitQuality> splitQuality (const juce::String& quality);
} // namespace mv::score
