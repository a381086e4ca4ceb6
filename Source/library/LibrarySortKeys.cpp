/*
 * Turns text into a folded form and derives sort keys and comparisons from it. Folding lowers each
 * character, looks it up in a table of accented letters built on first use, then handles the few
 * characters that need another replacement. The composer comparison expects records whose fields
 * are already folded, while the facet comparison folds its labels itself at each call.
 */
#include "LibrarySortKeys.h"

#include "i18n/TextCharacters.h"

#include <array>
#include <limits>
#include <vector>

namespace mv
{
namespace
{
// One past the last code point the table covers; foldText checks this bound before it indexes.
constexpr juce::juce_wchar accentTableSize = 0x180;

/** Accented Latin letter (lower or capital) -> plain lower-case letter, 0 when not accented. */
const std::array<char, accentTableSize>& accentTable()
{
    static const auto table = []
    {
        const auto accented =
            juce::String::fromUTF8 ("àáâãäåāăąçćčďèéêëēėęěìíîïīįłľñńňòóôõöøōőřŕśšşťţùúûüūůűųýÿźżž"
                                    "ÀÁÂÃÄÅĀĂĄÇĆČĎÈÉÊËĒĖĘĚÌÍÎÏĪĮŁĽÑŃŇÒÓÔÕÖØŌŐŘŔŚŠŞŤŢÙÚÛÜŪŮŰŲÝŸŹŻŽ");
        // Matched with the accented string position by position, so a letter added to one string
        // needs its plain letter at the same place in the other. The assertions catch a difference
        // in length, not a wrong pairing.
        const char* plain = "aaaaaaaaacccdeeeeeeeeiiiiiillnnnoooooooorrsssttuuuuuuuuyyzzz"
                            "aaaaaaaaacccdeeeeeeeeiiiiiillnnnoooooooorrsssttuuuuuuuuyyzzz";

        std::array<char, accentTableSize> result{};
        int i = 0;
        for (auto p = accented.getCharPointer(); !p.isEmpty(); ++i)
        {
            const auto c = p.getAndAdvance();
            jassert (c < accentTableSize && plain[i] != 0);
            result[(size_t) c] = plain[i];
        }
        jassert (plain[i] == 0);
        return result;
    }();
    return table;
}

/** Code-point order, as juce::String::compare gives it. */
int compareCodePoints (const juce::String& a, const juce::String& b) noexcept { return a.compare (b); }
} // namespace

juce::String foldText (const juce::String& text)
{
    const auto& accents = accentTable();

    std::vector<juce::juce_wchar> out;
    // The UTF-8 byte count covers the expansions: "ß" takes two bytes and gives two letters. The
    // extra room holds the terminator.
    out.reserve (text.getNumBytesAsUTF8() + 4);

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = text::toLower (p.getAndAdvance());

        if (c < accentTableSize && accents[(size_t) c] != 0)
        {
            out.push_back ((juce::juce_wchar) accents[(size_t) c]);
            continue;
        }

        switch (c)
        {
            case 0x2018:
            case 0x2019:
            case 0x201b:
            case 0x2032:
            case 0x02bc:
                out.push_back ('\'');
                break;
            case 0x2010:
            case 0x2011:
            case 0x2013:
            case 0x2014:
            case 0x2212:
                out.push_back ('-');
                break;
            case 0x00df:
            case 0x1e9e:
                out.insert (out.end(), { 's', 's' });
                break;
            case 0x0152:
            case 0x0153:
                out.insert (out.end(), { 'o', 'e' });
                break;
            case 0x00c6:
            case 0x00e6:
                out.insert (out.end(), { 'a', 'e' });
                break;
            default:
                out.push_back (c);
                break;
        }
    }

    // The UTF-32 pointer carries no length, so the string ends at this zero.
    out.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (out.data()));
}

juce::String composerSortKey (const juce::String& foldedComposer)
{
    // A comma in first place gives an empty key, since nothing stands before it.
    const auto comma = foldedComposer.indexOfChar (',');
    if (comma >= 0)
        return text::trim (foldedComposer.substring (0, comma));

    juce::StringArray words;
    words.addTokens (foldedComposer, " ", "");
    words.removeEmptyStrings (false);

    auto isSuffix = [] (juce::String word)
    {
        while (word.endsWithChar ('.'))
            word = word.dropLastCharacters (1);
        return word == "jr" || word == "sr" || word == "ii" || word == "iii" || word == "iv";
    };

    // "johann strauss ii" loses "ii" and sorts by "strauss"; a lone "ii" stays as the key.
    while (words.size() > 1 && isSuffix (words[words.size() - 1]))
        words.remove (words.size() - 1);

    return words.isEmpty() ? juce::String() : words[words.size() - 1];
}

bool composerOrderLess (const ComposerSortRecord& a, const ComposerSortRecord& b)
{
    // Tested before the keys, because an empty key compares lowest and would put the pieces
    // without a composer first.
    const bool aHasComposer = a.foldedComposer.isNotEmpty(), bHasComposer = b.foldedComposer.isNotEmpty();
    if (aHasComposer != bHasComposer)
        return aHasComposer;

    if (const auto byKey = compareCodePoints (a.key, b.key); byKey != 0)
        return byKey < 0;
    if (const auto byComposer = compareCodePoints (a.foldedComposer, b.foldedComposer); byComposer != 0)
        return byComposer < 0;
    if (const auto byTitle = text::compareNaturalIgnoringCase (a.foldedTitle, b.foldedTitle); byTitle != 0)
        return byTitle < 0;
    return a.index < b.index;
}

int leadingInteger (const juce::String& value) noexcept
{
    auto p = value.getCharPointer();
    while (text::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    // One above the largest int, which is the magnitude of the smallest int. Clamping at each
    // digit keeps the next multiplication by ten well inside 64 bits, however long the number is.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 magnitude = 0;
    for (; text::isDigit (*p); ++p)
        magnitude = std::min (limit, magnitude * 10 + (juce::int64) (*p - '0'));

    // "-2147483648" keeps its value, while "2147483648" comes down to 2147483647.
    const auto signedValue = negative ? -magnitude : std::min (magnitude, limit - 1);
    return (int) signedValue;
}

bool facetValueLess (FacetKind kind, const juce::String& a, const juce::String& b)
{
    // Compared as numbers, "9" comes before "17"; as text it would come after.
    if (kind == FacetKind::century || kind == FacetKind::level)
        return leadingInteger (a) < leadingInteger (b);

    return text::compareNaturalIgnoringCase (foldText (facetLabel (kind, a)), foldText (facetLabel (kind, b)))
           < 0;
}
} // namespace mv
