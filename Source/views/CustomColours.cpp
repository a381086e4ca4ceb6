/*
 * Keeps the learner's own colours in one record, mirrors them into the palette table and converts
 * them to and from settings text. Reading starts from a record of defaults and overwrites only the
 * slots whose text parses, so damaged settings cost single colours and not the whole set. A new
 * record takes effect only through setCustomColours(), which stores it and then rewrites the
 * custom rows; customFromPalette() and readCustomColours() merely return a record for the caller
 * to pass on.
 */
#include "CustomColours.h"

#include "ColourWords.h"

#include <cstdint>

namespace mv::keycolours
{
namespace
{
CustomColours& currentRecord()
{
    // Being local to the function, the record is constructed at the first call, so its default
    // colours don't depend on the order in which static objects of other source files are set up.
    static CustomColours record;
    return record;
}

/** The twelve colours of "rainbow-red", worked out once. */
const std::array<juce::Colour, 12>& defaultNotes()
{
    static const auto notes = coloursFromWords (colourWordsOf ("rainbow-red"));
    return notes;
}

int hexValue (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9')
        return (int) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (int) (c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return (int) (c - 'A') + 10;
    return -1;
}

juce::String hexText (juce::Colour colour)
{
    constexpr const char* digits = "0123456789abcdef";
    const uint32_t rgb = colour.getARGB() & 0x00ffffffu;

    // Eight characters: "#", six digits and the closing zero.
    char text[8] = { '#' };
    // Takes four bits at a time from the top, with shifts of 20, 16, 12, 8, 4 and 0: 0xff0072b2
    // becomes "#0072b2".
    for (int i = 0; i < 6; ++i)
        text[1 + i] = digits[(rgb >> (20 - 4 * i)) & 0xfu];
    text[7] = 0;
    return juce::String (text);
}

template <size_t N>
juce::String joinColours (const std::array<juce::Colour, N>& colours)
{
    juce::String text;
    for (size_t i = 0; i < N; ++i)
    {
        if (i > 0)
            text << ",";
        text << hexText (colours[i]);
    }
    return text;
}

/** Splits at every ",", with no quoting: an empty text gives no item, and empty items count
    (so "#ff0000,,#00ff00" fills slots 0 and 2). Items beyond the slot count are ignored. */
template <size_t N>
void readList (const juce::String& text, std::array<juce::Colour, N>& slots)
{
    if (text.isEmpty())
        return;

    int start = 0;
    for (size_t slot = 0; slot < N; ++slot)
    {
        const int comma = text.indexOfChar (start, ',');
        const auto item = comma < 0 ? text.substring (start) : text.substring (start, comma);
        // parseHexColour() gives opaque colours or 0, so transparency can only mean a malformed
        // item, and the slot keeps what it held.
        if (const auto colour = parseHexColour (item); !colour.isTransparent())
            slots[slot] = colour;
        if (comma < 0)
            return;
        start = comma + 1;
    }
}
} // namespace

CustomColours::CustomColours()
    : notes (defaultNotes())
    , fingers{ juce::Colour (0xff0072b2), juce::Colour (0xffe69f00), juce::Colour (0xff009e73),
               juce::Colour (0xffcc79a7), juce::Colour (0xffd55e00), juce::Colour (0xff6b7a90) }
    , rightHand (0xff0072b2)
    , leftHand (0xffe69f00)
    , pedal (0xff009e73)
{
}

const CustomColours& currentCustomColours() { return currentRecord(); }

void setCustomColours (const CustomColours& colours)
{
    currentRecord() = colours;
    // The rows are changed in place, so code that holds a reference to a custom palette sees the
    // new colours without fetching it again.
    for (auto& row : detail::mutablePalettes())
        if (row.custom)
            detail::writeCustomRow (row, colours);
}

CustomColours customFromPalette (const CustomColours& base, const Palette& palette)
{
    CustomColours result = base;
    switch (palette.kind)
    {
        case PaletteKind::hands:
            result.rightHand = palette.rightHand;
            result.leftHand = palette.leftHand;
            // A transparent pedal colour means that the palette has none, so the one from base
            // stays.
            if (!palette.pedal.isTransparent())
                result.pedal = palette.pedal;
            result.mode = CustomColours::hand;
            break;
        case PaletteKind::fingers:
            for (size_t i = 0; i < 5; ++i)
                result.fingers[i] = palette.fingers[i];
            // The record keeps the colour for notes without a finger in slot 5, while a palette
            // has a field of its own for it; writeCustomRow() does the reverse.
            result.fingers[5] = palette.noFinger;
            result.mode = CustomColours::finger;
            break;
        default:
            // Keys 60 to 71 are one octave from C to B, so i is the pitch class. Asking
            // colourFor() covers the remaining kinds of palette without knowing how each stores
            // its colours.
            for (int i = 0; i < 12; ++i)
                result.notes[(size_t) i] = colourFor (palette, 60 + i, 0, 0, KeyContext{});
            result.mode = CustomColours::note;
            break;
    }
    return result;
}

CustomColoursText writeCustomColours (const CustomColours& colours)
{
    CustomColoursText text;
    text.notes = joinColours (colours.notes);
    text.fingers = joinColours (colours.fingers);
    // The order right, left, pedal must stay the same as in readCustomColours().
    text.hands =
        joinColours (std::array<juce::Colour, 3>{ colours.rightHand, colours.leftHand, colours.pedal });
    text.mode = colours.mode == CustomColours::finger ? "finger"
                : colours.mode == CustomColours::hand ? "hand"
                                                      : "note";
    return text;
}

CustomColours readCustomColours (const CustomColoursText& text)
{
    CustomColours colours;
    readList (text.notes, colours.notes);
    readList (text.fingers, colours.fingers);

    // Gathered in an array so that readList() can fill them; they start with the defaults, which
    // survive for missing items.
    std::array<juce::Colour, 3> hands{ colours.rightHand, colours.leftHand, colours.pedal };
    readList (text.hands, hands);
    colours.rightHand = hands[0];
    colours.leftHand = hands[1];
    colours.pedal = hands[2];

    // White space is removed but case counts: " finger " is accepted, "Finger" gives the note
    // mode.
    const auto mode = text.mode.trim();
    colours.mode = mode == "finger" ? CustomColours::finger
                   : mode == "hand" ? CustomColours::hand
                                    : CustomColours::note;
    return colours;
}

juce::Colour parseHexColour (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.length() != 7 || trimmed[0] != '#')
        return {};

    uint32_t rgb = 0;
    for (int i = 1; i < 7; ++i)
    {
        const int digit = hexValue (trimmed[i]);
        if (digit < 0)
            return {};
        // Each digit pushes the earlier ones up by four bits, so six digits fill exactly the 24
        // colour bits and leave the alpha byte free.
        rgb = (rgb << 4) | (uint32_t) digit;
    }
    return juce::Colour (0xff000000u | rgb);
}

namespace detail
{
void writeCustomRow (Palette& row, const CustomColours& colours)
{
    // All three sets are written whatever the mode; the kind set at the end selects which of them
    // is used.
    row.notes = colours.notes;
    for (size_t i = 0; i < 5; ++i)
        row.fingers[i] = colours.fingers[i];
    row.noFinger = colours.fingers[5];
    row.rightHand = colours.rightHand;
    row.leftHand = colours.leftHand;
    row.pedal = colours.pedal;
    row.kind = colours.mode == CustomColours::finger ? PaletteKind::fingers
               : colours.mode == CustomColours::hand ? PaletteKind::hands
                                                     : PaletteKind::twelve;
}
} // namespace detail
} // namespace mv::keycolours
