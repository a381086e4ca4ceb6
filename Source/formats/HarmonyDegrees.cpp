#include "HarmonyDegrees.h"

#include "MusicXmlSteps.h"
#include "ScoreNumbers.h"
#include "XmlLookup.h"

#include <cmath>

namespace mv::score
{
namespace
{
constexpr int32_t highestDegree = 13;

juce::String alterationSigns (int32_t alter)
{
    return juce::String::repeatedString (alter > 0 ? "#" : "b", std::abs (alter));
}

/** The degree's number or the word before it as written in an attribute that replaces it. */
juce::String attributeOr (const juce::XmlElement* element, const juce::String& otherwise)
{
    if (element != nullptr && element->hasAttribute ("text"))
        return element->getStringAttribute ("text").trim();
    return otherwise;
}

/** Reads "b9", "#11", "add9", "no3" (and "bb7", "##5") at `at`; moves `at` past it. */
std::optional<HarmonyDegree> readAlteration (const juce::String& text, int& at)
{
    HarmonyDegree degree;
    auto i = at;
    if (text.substring (i).startsWith ("add"))
        i += 3;
    else if (text.substring (i).startsWith ("no"))
    {
        degree.type = HarmonyDegree::subtracted;
        i += 2;
    }
    else
    {
        while (i < text.length() && (text[i] == '#' || text[i] == 'b') && std::abs (degree.alter) < 2)
            degree.alter += text[i++] == '#' ? 1 : -1;
        if (degree.alter == 0)
            return std::nullopt;
        degree.type = HarmonyDegree::altered;
    }

    const auto digits = i;
    while (i < text.length() && text[i] >= '0' && text[i] <= '9' && i - digits < 2)
        degree.value = degree.value * 10 + (int32_t) (text[i++] - '0');
    if (i == digits || degree.value < 1 || degree.value > highestDegree)
        return std::nullopt;

    // An altered fifth alters the chord's own fifth; any other altered degree is added.
    if (degree.type == HarmonyDegree::altered && degree.value != 5)
        degree.type = HarmonyDegree::added;
    at = i;
    return degree;
}
} // namespace

juce::String degreeText (const HarmonyDegree& degree)
{
    const auto number = juce::String (degree.value);
    if (degree.type == HarmonyDegree::subtracted)
        return "no" + number;
    if (degree.alter == 0)
        return degree.type == HarmonyDegree::added ? "add" + number : number;
    return alterationSigns (degree.alter) + number;
}

juce::String degreeText (const juce::XmlElement& degree)
{
    if (degree.getStringAttribute ("print-object").trim() == "no")
        return {};

    HarmonyDegree read;
    if (!parseInteger (childText (degree, "degree-value"), read.value) || read.value < 1
        || read.value > highestDegree)
        return {};
    double alter = 0.0;
    if (parseDecimal (childText (degree, "degree-alter"), alter))
        read.alter = (int32_t) std::clamp (std::nearbyint (alter), -2.0, 2.0);
    const auto type = childText (degree, "degree-type");
    read.type = type == "subtract" ? HarmonyDegree::subtracted
                                   : (type == "alter" ? HarmonyDegree::altered : HarmonyDegree::added);

    const auto* typeElement = firstChildNamed (degree, "degree-type");
    const auto* valueElement = firstChildNamed (degree, "degree-value");
    if ((typeElement == nullptr || !typeElement->hasAttribute ("text"))
        && (valueElement == nullptr || !valueElement->hasAttribute ("text")))
        return degreeText (read);

    // Written as the file asks: its word for the type, the signs, its text for the number.
    const auto word = read.type == HarmonyDegree::subtracted
                          ? "no"
                          : (read.alter == 0 && read.type == HarmonyDegree::added ? "add" : "");
    return attributeOr (typeElement, word) + alterationSigns (read.alter)
           + attributeOr (valueElement, juce::String (read.value));
}

std::optional<SplitQuality> splitQuality (const juce::String& quality)
{
    // A kind's own suffix ("m7b5") needs no alteration.
    if (kindForChordSymbol (quality).isNotEmpty())
        return std::nullopt;

    // The longest leading part that is a kind's suffix, then alterations to the end.
    for (auto length = quality.length(); length >= 0; --length)
    {
        const auto kind = kindForChordSymbol (quality.substring (0, length));
        if (kind.isEmpty())
            continue;
        SplitQuality split{ kind, {} };
        auto at = length;
        while (at < quality.length())
        {
            const auto degree = readAlteration (quality, at);
            if (!degree)
                break;
            split.degrees.push_back (*degree);
        }
        if (at == quality.length() && !split.degrees.empty())
            return split;
    }
    return std::nullopt;
}
} // namespace mv::score
