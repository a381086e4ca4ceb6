/*
 * Answers every question about a keyboard layout from two constant tables that pair a scan code
 * with a semitone offset. Lookups search the table of the given layout, and the off layout has
 * none, so it yields -1 or an empty list. Nothing here keeps state; the caller adds an offset to a
 * row's lowest note to get the note itself.
 */
#include "KeyLayout.h"

#include <array>
#include <utility>

namespace mv::pckeys
{
namespace
{
using KeyOffset = std::pair<int, int>; // scan code, offset

// Covers offsets 0 to 18 once each. Codes 19, 23 and 26 are left out because no black key lies
// between offsets 4 and 5, 11 and 12, or 16 and 17.
constexpr std::array<KeyOffset, 19> oneRowKeys{ {
    { 30, 0 },  { 31, 2 },  { 32, 4 }, { 33, 5 }, { 34, 7 },  { 35, 9 },  { 36, 11 }, { 37, 12 }, { 38, 14 },
    { 39, 16 }, { 40, 17 },                                                                       // home row
    { 17, 1 },  { 18, 3 },  { 20, 6 }, { 21, 8 }, { 22, 10 }, { 24, 13 }, { 25, 15 }, { 27, 18 }, // row above
} };

// Offsets 12 to 16 occur in both halves, so two keys can play one note: codes 51 and 16 both give
// 12. Scan codes must stay unique, since a lookup stops at the first match.
constexpr std::array<KeyOffset, 37> twoRowKeys{ {
    // Lower half: the Z row plays the white keys, the home row the black ones.
    { 44, 0 },
    { 45, 2 },
    { 46, 4 },
    { 47, 5 },
    { 48, 7 },
    { 49, 9 },
    { 50, 11 },
    { 51, 12 },
    { 52, 14 },
    { 53, 16 },
    { 31, 1 },
    { 32, 3 },
    { 34, 6 },
    { 35, 8 },
    { 36, 10 },
    { 38, 13 },
    { 39, 15 },
    // Upper half: the Q row and the digit row, an octave up.
    { 16, 12 },
    { 17, 14 },
    { 18, 16 },
    { 19, 17 },
    { 20, 19 },
    { 21, 21 },
    { 22, 23 },
    { 23, 24 },
    { 24, 26 },
    { 25, 28 },
    { 26, 29 },
    { 27, 31 },
    { 3, 13 },
    { 4, 15 },
    { 6, 18 },
    { 7, 20 },
    { 8, 22 },
    { 10, 25 },
    { 11, 27 },
    { 13, 30 },
} };

template <size_t n>
int offsetIn (const std::array<KeyOffset, n>& keys, int scanCode)
{
    for (const auto& [code, offset] : keys)
        if (code == scanCode)
            return offset;
    // Offsets start at 0, so -1 cannot be mistaken for one.
    return -1;
}

template <size_t n>
std::vector<int> codesOf (const std::array<KeyOffset, n>& keys)
{
    std::vector<int> codes;
    for (const auto& key : keys)
        codes.push_back (key.first);
    return codes;
}
} // namespace

Layout layoutFromName (const juce::String& name)
{
    if (name == "off")
        return off;
    if (name == "twoRows")
        return twoRows;
    return oneRow;
}

juce::String layoutName (Layout layout)
{
    if (layout == off)
        return "off";
    if (layout == twoRows)
        return "twoRows";
    return "oneRow";
}

int noteOffset (Layout layout, int scanCode)
{
    if (layout == oneRow)
        return offsetIn (oneRowKeys, scanCode);
    if (layout == twoRows)
        return offsetIn (twoRowKeys, scanCode);
    return -1;
}

std::vector<int> noteScanCodes (Layout layout)
{
    if (layout == oneRow)
        return codesOf (oneRowKeys);
    if (layout == twoRows)
        return codesOf (twoRowKeys);
    return {};
}

int defaultLowestNote (Layout layout, int row)
{
    // With one row the second keyboard starts an octave below the first (48 against 60), with two
    // rows two octaves below (24 against 48).
    const bool second = row >= 1;
    if (layout == twoRows)
        return second ? 24 : 48;
    return second ? 48 : 60;
}

int firstScanCode (Layout layout) { return layout == twoRows ? 44 : 30; }

juce::String scanCodeName (int scanCode)
{
    static constexpr std::pair<int, const char*> rows[] = {
        { 2, "1234567890-=" }, { 16, "QWERTYUIOP[]" }, { 30, "ASDFGHJKL;'" }, { 44, "ZXCVBNM,./" }
    };
    for (const auto& [first, keys] : rows)
    {
        const int index = scanCode - first;
        // Code 18 gives index 16 in the digit row, past its 12 characters, then index 2 in the
        // next row, which is E.
        if (index >= 0 && index < static_cast<int> (std::char_traits<char>::length (keys)))
            return juce::String::charToString (static_cast<juce::juce_wchar> (keys[index]));
    }
    return {};
}
} // namespace mv::pckeys
