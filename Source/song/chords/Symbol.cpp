#include "Symbol.h"

#include <algorithm>
#include <iterator>

namespace mv
{
namespace
{
constexpr int maxSymbolLength = 20;

/** Length of the root (letter A to G and up to two sharps or flats, a double sharp or a double
    flat sign) at position i, 0 if none. */
int rootLength (const juce::String& text, int i)
{
    if (i >= text.length())
        return 0;
    const auto letter = text[i];
    if (letter < 'A' || letter > 'G')
        return 0;
    const auto isSign = [] (juce::juce_wchar c)
    { return c == '#' || c == 'b' || c == 0x266F || c == 0x266D; };
    if (i + 1 < text.length() && (text[i + 1] == 0x1D12A || text[i + 1] == 0x1D12B))
        return 2;
    auto length = 1;
    while (length < 3 && i + length < text.length() && isSign (text[i + length]))
        ++length;
    return length;
}

bool isQualityCharacter (juce::juce_wchar c)
{
    switch (c)
    {
        case 'm':
        case 'M':
        case ' ':
        case '#':
        case '(':
        case ')':
        case '+':
        case ',':
        case '-':
        case 'b':
        case 0x00B0: // degree sign
        case 0x00F8: // o with stroke (half-diminished)
        case 0x0394: // capital delta
        case 0x25B3: // white up-pointing triangle
        case 0x266D: // flat sign
        case 0x266F: // sharp sign
            return true;
        default:
            return c >= '0' && c <= '9';
    }
}
} // namespace

bool isChordSymbol (const juce::String& original)
{
    const auto text = original.trim();
    if (text == "N.C.")
        return true;

    const auto length = text.length();
    if (length < 1 || length > maxSymbolLength)
        return false;

    auto i = rootLength (text, 0);
    if (i == 0)
        return false;

    static const char* const words[] = { "maj", "Maj", "min", "dim", "aug", "sus", "add", "alt" };

    while (i < length)
    {
        // Compared in place: a substring per character would be a new string each.
        const auto rest = text.getCharPointer() + i;
        if (const auto* word = std::find_if (
                std::begin (words), std::end (words),
                [&] (const char* w) { return rest.compareUpTo (juce::CharPointer_ASCII (w), 3) == 0; });
            word != std::end (words))
        {
            i += 3;
            continue;
        }

        if (text[i] == '/')
        {
            const auto bass = rootLength (text, i + 1);
            return bass > 0 && i + 1 + bass == length;
        }

        if (!isQualityCharacter (text[i]))
            return false;
        ++i;
    }
    return true;
}
} // namespace mv
