#include "HarmonyDegrees.h"

#include "MusicXmlSteps.h"
#include "ScoreNumbers.h"
#include "XmlLookup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace mv::score
{
namespace
{
constexpr int32_t highestDegree = 13;
constexpr int maxQualityLength = 64;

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

/** A quality in its plain spelling, the one the kinds below are written in. */
struct QualityKind
{
    const char* spelling;
    const char* kind;
    std::array<int32_t, 2> added; // degrees the spelling holds beyond its kind (a dominant's 7 is its b7)
};

constexpr std::array<QualityKind, 38> qualityKinds{ {
    { "", "major", {} },
    { "maj", "major", {} },
    { "m", "minor", {} },
    { "aug", "augmented", {} },
    { "aug5", "augmented", {} }, // "C+5"
    { "dim", "diminished", {} },
    { "7", "dominant", {} },
    { "maj7", "major-seventh", {} },
    { "m7", "minor-seventh", {} },
    { "dim7", "diminished-seventh", {} },
    { "aug7", "augmented-seventh", {} },
    { "7aug", "augmented-seventh", {} },
    { "m7b5", "half-diminished", {} },
    { "mmaj7", "major-minor", {} },
    { "6", "major-sixth", {} },
    { "maj6", "major-sixth", {} },
    { "m6", "minor-sixth", {} },
    { "9", "dominant-ninth", {} },
    { "maj9", "major-ninth", {} },
    { "m9", "minor-ninth", {} },
    { "11", "dominant-11th", {} },
    { "maj11", "major-11th", {} },
    { "m11", "minor-11th", {} },
    { "13", "dominant-13th", {} },
    { "maj13", "major-13th", {} },
    { "m13", "minor-13th", {} },
    { "sus2", "suspended-second", {} },
    { "sus4", "suspended-fourth", {} },
    { "sus", "suspended-fourth", {} },
    { "5", "power", {} },
    { "69", "major-sixth", { 9, 0 } },
    { "m69", "minor-sixth", { 9, 0 } },
    { "mmaj9", "major-minor", { 9, 0 } },
    { "7sus4", "suspended-fourth", { 7, 0 } },
    { "7sus", "suspended-fourth", { 7, 0 } },
    { "9sus4", "suspended-fourth", { 7, 9 } },
    { "9sus", "suspended-fourth", { 7, 9 } },
    { "7sus2", "suspended-second", { 7, 0 } },
} };

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

/** The quality with its signs and words in one spelling: "mi7b5", "-7(b5)" and "ø" give
    "m7b5"; "ma7", "Maj7", "M7" and "Δ7" give "maj7"; "6/9" gives "69"; "7(b9, #11)" gives
    "7b9#11"; "+" and "-" before a number are a sharp and a flat, "+" at the start or the end
    augmented and "-" at the start minor. Nothing when a letter is left that no word explains. */
std::optional<juce::String> plainQuality (const juce::String& quality)
{
    static constexpr std::array<std::pair<const char*, const char*>, 13> words{ {
        { "maj", "maj" },
        { "Maj", "maj" },
        { "MAJ", "maj" },
        { "min", "m" },
        { "dim", "dim" },
        { "aug", "aug" },
        { "sus", "sus" },
        { "add", "add" },
        { "omit", "no" },
        { "no", "no" },
        { "mi", "m" },
        { "m", "m" },
        { "M", "maj" },
    } };

    juce::String plain;
    const auto text = quality.replace ("6/9", "69");
    for (int i = 0; i < text.length();)
    {
        const auto c = text[i];
        const auto rest = text.substring (i);
        const auto atStart = plain.isEmpty();
        const auto next = i + 1 < text.length() ? text[i + 1] : 0;
        if (c == '(' || c == ')' || c == ',' || c == ' ')
            ++i;
        else if (c == '#' || c == 0x266f || c == 'b' || c == 0x266d)
        {
            plain << (c == '#' || c == 0x266f ? "#" : "b");
            ++i;
        }
        else if (c == 0x1d12a || c == 0x1d12b) // double sharp, double flat
        {
            plain << (c == 0x1d12a ? "##" : "bb");
            ++i;
        }
        else if (isDigit (c))
        {
            plain << juce::String::charToString (c);
            ++i;
        }
        else if (c == '+' || c == '-')
        {
            // A sign before a number alters it; at the start it is the chord's own word.
            if (isDigit (next) && !atStart)
                plain << (c == '+' ? "#" : "b");
            else if (atStart || (c == '+' && next == 0)) // "C7+" is C aug7
                plain << (c == '+' ? "aug" : "m");
            else
                return std::nullopt;
            ++i;
        }
        else if (c == 0x0394 || c == 0x2206 || c == 0x25b3 || c == '^') // delta, triangle
        {
            plain << "maj";
            ++i;
            if (next != '7' && !isDigit (next))
                plain << "7";
        }
        else if (c == 0x00f8 || c == 0x00d8) // o with stroke: half-diminished
        {
            plain << "m7b5";
            i += next == '7' ? 2 : 1;
        }
        else if (c == 0x00b0 || (c == 'o' && atStart && (next == 0 || isDigit (next))))
        {
            plain << "dim";
            ++i;
        }
        else if (rest.startsWith ("ma") && !rest.startsWith ("maj") && !rest.startsWith ("madd"))
        {
            plain << "maj";
            i += 2;
        }
        else
        {
            const auto word = std::find_if (words.begin(), words.end(),
                                            [&rest] (const auto& w) { return rest.startsWith (w.first); });
            if (word == words.end())
                return std::nullopt;
            plain << word->second;
            i += (int) std::strlen (word->first);
        }
    }
    return plain;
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
    // A chord's quality is a few signs; a file's long text is no chord and costs no search.
    if (quality.length() > maxQualityLength)
        return std::nullopt;
    const auto plain = plainQuality (quality);
    if (!plain)
        return std::nullopt;

    // The longest leading part that a kind expresses, then alterations to the end.
    for (auto length = plain->length(); length >= 0; --length)
    {
        const auto head = plain->substring (0, length);
        const auto found = std::find_if (qualityKinds.begin(), qualityKinds.end(),
                                         [&head] (const QualityKind& k) { return head == k.spelling; });
        if (found == qualityKinds.end())
            continue;
        SplitQuality split{ found->kind, {} };
        for (const auto added : found->added)
            if (added != 0)
                split.degrees.push_back ({ added, 0, HarmonyDegree::added });
        auto at = length;
        while (at < plain->length())
        {
            const auto degree = readAlteration (*plain, at);
            if (!degree)
                break;
            split.degrees.push_back (*degree);
        }
        if (at == plain->length())
            return split;
    }
    return std::nullopt;
}
} // namespace mv::score
