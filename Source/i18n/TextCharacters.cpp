/*
 * Classifies and lowers single characters, and builds lowering, trimming and natural comparison of
 * whole texts on top. The case and letter tests answer ASCII directly, then ask one shared
 * character table, and use fixed Latin ranges when no table could be loaded. The comparison walks
 * both texts in step, treating white space, digit runs and single characters in that order on each
 * pass.
 */
#include "TextCharacters.h"

#include <locale>
#include <optional>
#include <vector>

namespace mv::text
{
namespace
{
/** The character table of "C.UTF-8", held privately: the global locale is never consulted. */
const std::ctype<wchar_t>* utf8CharacterTable()
{
    // Built once, on the first call, and safely so when several threads arrive together. A failed
    // search is remembered too, and the static keeps the locale alive for as long as the returned
    // facet pointer is in use.
    static const std::optional<std::locale> locale = []() -> std::optional<std::locale>
    {
        for (const char* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
        {
            try
            {
                // The constructor throws for a name the system does not know; the loop then tries
                // the next one.
                return std::locale (name);
            }
            catch (const std::runtime_error&)
            {
            }
        }
        return std::nullopt;
    }();

    return locale ? &std::use_facet<std::ctype<wchar_t>> (*locale) : nullptr;
}

/** Lower case of Latin-1 and Latin Extended-A, for a system without a UTF-8 locale. */
juce::juce_wchar latinToLower (juce::juce_wchar c) noexcept
{
    if ((c >= 0xc0 && c <= 0xde && c != 0xd7))
        return c + 0x20;
    // Must precede the pair rule below, which would turn this even code point into 0x131, the
    // dotless i.
    if (c == 0x130)
        return 'i';
    if (c == 0x178)
        return 0xff;
    // Capitals and small letters alternate here, but the capital is even in some ranges and odd in
    // others: 0x100 goes to 0x101, 0x139 to 0x13a. 0x138 and 0x149 belong to no pair and stay as
    // they are.
    const bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
    if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1))
        return c + 1;
    return c;
}

bool isAsciiLetter (juce::juce_wchar c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
} // namespace

juce::juce_wchar toLower (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (auto* table = utf8CharacterTable())
        return (juce::juce_wchar) table->tolower ((wchar_t) c);
    return latinToLower (c);
}

bool isUpperCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z';
    if (auto* table = utf8CharacterTable())
        return table->is (std::ctype_base::upper, (wchar_t) c);
    return latinToLower (c) != c;
}

bool isLowerCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z';
    if (auto* table = utf8CharacterTable())
        return table->is (std::ctype_base::lower, (wchar_t) c);
    // Latin-1 and Latin Extended-A: a letter that is not upper case (ß and ÿ included).
    return c == 0xdf || c == 0xff || (c >= 0xe0 && c <= 0xfe && c != 0xf7)
           || (c >= 0x100 && c <= 0x17f && latinToLower (c) == c);
}

// ASCII digits only, so the natural comparison forms its numeric runs from these alone.
bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

bool isLetterOrDigit (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return isAsciiLetter (c) || isDigit (c);
    if (auto* table = utf8CharacterTable())
        return table->is (std::ctype_base::alnum, (wchar_t) c);
    return c == 0xaa || c == 0xb5 || c == 0xba || (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7);
}

bool isWhitespace (juce::juce_wchar c) noexcept
{
    // The white space of the UTF-8 character table, written out (the no-break spaces are not in it).
    return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == 0x1680 || (c >= 0x2000 && c <= 0x2006)
           || (c >= 0x2008 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x205f || c == 0x3000;
}

juce::String toLowerCase (const juce::String& s)
{
    std::vector<juce::juce_wchar> lowered;
    // A character takes at least one UTF-8 byte, so this is room enough for all of them and the
    // terminator.
    lowered.reserve (s.getNumBytesAsUTF8() + 1);
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        lowered.push_back (toLower (p.getAndAdvance()));
    // The UTF-32 pointer carries no length; the string is read up to this zero.
    lowered.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (lowered.data()));
}

juce::String trim (const juce::String& s)
{
    auto start = s.getCharPointer();
    while (isWhitespace (*start))
        ++start;

    // end moves just past each character that is not white space, so it finally stands after the
    // last one. In a blank text it stays at start and the result is empty.
    auto end = start;
    for (auto p = start; !p.isEmpty();)
        if (!isWhitespace (p.getAndAdvance()))
            end = p;

    return juce::String (start, end);
}

namespace
{
using Pointer = juce::String::CharPointerType;

Pointer skipWhitespace (Pointer p) noexcept
{
    // The terminating zero is not white space, so this stops at the end of the text.
    while (isWhitespace (*p))
        ++p;
    return p;
}

/** Digit runs without leading zero: the longer run is larger, else the first differing digit. */
int compareDigitRunsByValue (Pointer a, Pointer b) noexcept
{
    // bias keeps the first difference until both runs end, because length outranks it: "19"
    // against "123" sets bias to 1 at 9 and 2, then returns -1 as the first run ends sooner.
    for (int bias = 0;;)
    {
        const auto c1 = a.getAndAdvance(), c2 = b.getAndAdvance();
        const bool digit1 = isDigit (c1), digit2 = isDigit (c2);
        if (!digit1 && !digit2)
            return bias;
        if (!digit1)
            return -1;
        if (!digit2)
            return 1;
        if (c1 != c2 && bias == 0)
            bias = c1 < c2 ? -1 : 1;
    }
}

/** Digit runs with a leading zero compare like decimal fractions, digit by digit. */
int compareDigitRunsAsFractions (Pointer a, Pointer b) noexcept
{
    // The first difference decides at once, whatever the lengths: "05" comes before "5" because 0
    // is less than 5.
    for (;;)
    {
        const auto c1 = a.getAndAdvance(), c2 = b.getAndAdvance();
        const bool digit1 = isDigit (c1), digit2 = isDigit (c2);
        if (!digit1 && !digit2)
            return 0;
        if (!digit1)
            return -1;
        if (!digit2)
            return 1;
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
    }
}
} // namespace

int compareNaturalIgnoringCase (const juce::String& first, const juce::String& second) noexcept
{
    auto a = first.getCharPointer(), b = second.getCharPointer();

    for (bool firstLoop = true;; firstLoop = false)
    {
        const bool space1 = isWhitespace (*a), space2 = isWhitespace (*b);
        // White space on one side only decides the order, except before the first character, where
        // it is ignored. "a b" therefore comes before "ab", and a text that has ended comes before
        // one that goes on with a space.
        if (!firstLoop && space1 != space2)
        {
            if (a.isEmpty())
                return -1;
            if (b.isEmpty())
                return 1;
            return space2 ? 1 : -1;
        }

        a = skipWhitespace (a);
        b = skipWhitespace (b);

        if (isDigit (*a) && isDigit (*b))
        {
            // The helpers take copies of the pointers. After equal runs a and b still stand on the
            // first digit, and the code below steps over the digits one per pass.
            const auto result = (*a == '0' || *b == '0') ? compareDigitRunsAsFractions (a, b)
                                                         : compareDigitRunsByValue (a, b);
            if (result != 0)
                return result;
        }

        auto c1 = a.getAndAdvance(), c2 = b.getAndAdvance();
        if (c1 != c2)
        {
            c1 = toLower (c1);
            c2 = toLower (c2);
        }

        if (c1 == c2)
        {
            // Equal characters that are zero mean both texts ended together.
            if (c1 == 0)
                return 0;
            continue;
        }

        // The terminator is no letter or digit, so a text that ends here sorts before a longer
        // one: "a" before "ab".
        const bool alnum1 = isLetterOrDigit (c1), alnum2 = isLetterOrDigit (c2);
        if (alnum2 && !alnum1)
            return -1;
        if (alnum1 && !alnum2)
            return 1;
        return c1 < c2 ? -1 : 1;
    }
}
} // namespace mv::text
