/*
 * Turns a note into its paint colour, using a table of palette rows built on first use. Small
 * helpers fill the rows, and lookups by id hand out references or pointers into that one table.
 * colourFor() switches on the row's kind to pick a slot, and the colourForNote() overloads end
 * there too. Pitches are wrapped by pitchClass() before they index an array, which keeps negative
 * or large notes in range. keyContextFor() supplies the key that the degree colouring reads.
 */
#include "KeyPalette.h"

#include "ColourWords.h"
#include "CustomColours.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

#include <cstdint>

namespace mv::keycolours
{
namespace
{
constexpr juce::uint32 black = 0xff000000u;

// A black key is drawn as the colour of its white neighbour below, darkened this much.
constexpr float blackKeyDarkening = 0.35f;

// Semitones above the tonic, in rising order; degreeColour() relies on that order. The minor scale
// is the natural one, so a raised seventh (11) counts as outside it.
constexpr int majorScale[7] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int minorScale[7] = { 0, 2, 3, 5, 7, 8, 10 };

// The remainder of a negative int is negative in C++, hence the second wrap: -1 gives -1, then 11.
int pitchClass (int note) noexcept { return ((note % 12) + 12) % 12; }

std::array<juce::Colour, 7> seven (const std::array<juce::uint32, 7>& argb)
{
    std::array<juce::Colour, 7> colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = juce::Colour (argb[i]);
    return colours;
}

Palette naturalsRow (const char* id, const char* frenchName, const std::array<juce::uint32, 7>& argb)
{
    Palette row;
    row.id = id;
    row.frenchName = frenchName;
    row.kind = PaletteKind::naturals;
    row.naturals = seven (argb);
    return row;
}

Palette twelveRow (const char* id, const char* frenchName, const std::array<juce::Colour, 12>& notes)
{
    Palette row;
    row.id = id;
    row.frenchName = frenchName;
    row.kind = PaletteKind::twelve;
    row.notes = notes;
    return row;
}

/** "wheel" (step 1) and "fifths" (step 7): the twelve notes spread evenly round the hue circle. */
std::array<juce::Colour, 12> hueCircle (int step)
{
    std::array<juce::Colour, 12> notes;
    // With step 7, G (i = 7) gets 49 % 12 = 1, the hue next to C, so notes a fifth apart are
    // neighbours. A step that shares a factor with 12 would give several notes the same hue.
    for (int i = 0; i < 12; ++i)
        notes[(size_t) i] = juce::Colour::fromHSL ((float) ((step * i) % 12) / 12.0f, 0.7f, 0.55f, 1.0f);
    return notes;
}

Palette wordRow (const ColourWordPalette& words)
{
    return twelveRow (words.id, words.frenchName, coloursFromWords (words.words));
}

// The order of the pushes is the table order, and defaultPalette() takes whatever comes first, so
// "rainbow" has to stay at the top.
std::vector<Palette> buildTable()
{
    std::vector<Palette> table;
    table.reserve (21);

    table.push_back (
        naturalsRow ("rainbow", MV_TRANSLATABLE ("Arc-en-ciel"),
                     { 0xffd94fb0, 0xfff08a24, 0xffffd43b, 0xff58b947, 0xff4fc3f7, 0xff2b3a9e, 0xff8e44ad }));
    table.push_back (
        naturalsRow ("tubes", MV_TRANSLATABLE ("Keycolors 4"),
                     { 0xff3a7bd5, 0xfff08a24, 0xffffd43b, 0xff9ad64a, 0xff0f9d8a, 0xff8e44ad, 0xffe0409a }));
    table.push_back (
        naturalsRow ("shapes", MV_TRANSLATABLE ("Keycolors 3"),
                     { 0xffd94fb0, 0xff8a5a2b, 0xff8e9099, 0xff1f78d1, 0xff141414, 0xffffd43b, 0xff2e9e4f }));
    {
        Palette hands;
        hands.id = "hands";
        hands.frenchName = MV_TRANSLATABLE ("Par main");
        hands.kind = PaletteKind::hands;
        hands.rightHand = juce::Colour (0xff0072b2);
        hands.leftHand = juce::Colour (0xffe69f00);
        table.push_back (hands);
    }
    {
        Palette plain;
        plain.id = "plain";
        plain.frenchName = MV_TRANSLATABLE ("Unie");
        plain.kind = PaletteKind::plain;
        plain.plain = juce::Colour (0xff2f6fe0);
        table.push_back (plain);
    }
    {
        auto colourblind = naturalsRow (
            "colourblind", MV_TRANSLATABLE ("Adaptée au daltonisme"),
            { 0xff0072b2, 0xffe69f00, 0xff56b4e9, 0xfff0e442, 0xff009e73, 0xffcc79a7, 0xffd55e00 });
        colourblind.showNoteNames = true;
        table.push_back (colourblind);
    }
    {
        Palette fingers;
        fingers.id = "fingers";
        fingers.frenchName = MV_TRANSLATABLE ("Par doigt");
        fingers.kind = PaletteKind::fingers;
        fingers.fingers = { juce::Colour (0xff0072b2), juce::Colour (0xffe69f00), juce::Colour (0xff009e73),
                            juce::Colour (0xffcc79a7), juce::Colour (0xffd55e00) };
        fingers.noFinger = juce::Colour (0xff6b7a90);
        table.push_back (fingers);
    }

    // The first word palette goes before the two hue circles and the others after them, which is
    // why the loop below starts at 1. front() needs the list to hold at least one entry.
    const auto& wordPalettes = colourWordPalettes();
    table.push_back (wordRow (wordPalettes.front()));
    table.push_back (twelveRow ("wheel", MV_TRANSLATABLE ("Cercle chromatique"), hueCircle (1)));
    table.push_back (twelveRow ("fifths", MV_TRANSLATABLE ("Cercle des quintes"), hueCircle (7)));
    for (size_t i = 1; i < wordPalettes.size(); ++i)
        table.push_back (wordRow (wordPalettes[i]));

    {
        Palette degrees;
        degrees.id = "degrees";
        degrees.frenchName = MV_TRANSLATABLE ("Par degré de la gamme");
        degrees.kind = PaletteKind::degrees;
        const char* words[7] = { "rouge", "orange", "jaune", "vert", "bleu", "violet", "rose" };
        // The seven degree colours reuse the naturals slots, with index 0 for the tonic.
        for (size_t i = 0; i < 7; ++i)
            degrees.naturals[i] = namedColour (utf8 (words[i]));
        table.push_back (degrees);
    }
    {
        Palette custom;
        custom.id = "custom";
        custom.frenchName = MV_TRANSLATABLE ("Personnalisée");
        custom.custom = true;
        // The row starts with the learner's colours as they stand when the table is built; later
        // changes are written into the same row.
        detail::writeCustomRow (custom, currentCustomColours());
        table.push_back (custom);
    }
    return table;
}

// Finds the scale degree of a pitch class, or blends two degrees when it lies between them. In D
// major, F natural is 3 semitones above the tonic: the last smaller entry is 2 (index 1), so the
// result is half-way between degrees 2 and 3. A major seventh in a minor key stops at index 6 and
// blends with index 0.
juce::Colour degreeColour (const Palette& palette, int pc, const KeyContext& key) noexcept
{
    // The difference can be negative and is wrapped again: C in D major gives 0 - 2 = -2, hence
    // 10.
    const int interval = pitchClass (pc - pitchClass (key.tonic));
    const int* scale = key.minor ? minorScale : majorScale;

    int below = 0;
    for (int i = 0; i < 7; ++i)
    {
        if (scale[i] == interval)
            return palette.naturals[(size_t) i];
        // The scale rises, so the last assignment leaves the nearest degree below. Interval 0 has
        // already returned at the first entry.
        if (scale[i] < interval)
            below = i;
    }
    // Outside the scale: half-way between the degree below and the one above (the first
    // degree follows the seventh).
    return palette.naturals[(size_t) below].interpolatedWith (palette.naturals[(size_t) ((below + 1) % 7)],
                                                              0.5f);
}
} // namespace

juce::String Palette::name() const { return i18n::translate (frenchName); }

namespace detail
{
std::vector<Palette>& mutablePalettes()
{
    static std::vector<Palette> table = buildTable();
    return table;
}
} // namespace detail

const std::vector<Palette>& palettes() { return detail::mutablePalettes(); }

const Palette& defaultPalette() { return palettes().front(); }

const Palette* findPalette (const juce::String& id)
{
    for (const auto& row : palettes())
        if (id == row.id)
            return &row;
    return nullptr;
}

const Palette& paletteOrDefault (const juce::String& id)
{
    if (const auto* row = findPalette (id))
        return *row;
    return defaultPalette();
}

// Fingers, twelve and degrees return from inside the switch and so skip the darkening at the end;
// the other kinds break and go through it. For note 61 in a naturals row, the pitch class is 1 and
// the slot is 0, so C's colour is moved 35% towards black.
juce::Colour colourFor (const Palette& palette, int note, int hand, int finger,
                        const KeyContext& key) noexcept
{
    const int pc = pitchClass (note);
    juce::Colour c;

    switch (palette.kind)
    {
        case PaletteKind::naturals:
            c = palette.naturals[(size_t) naturalIndex (pc)];
            break;
        case PaletteKind::hands:
            // A pedal colour left at transparent would paint nothing visible, so such notes fall
            // through to the left hand, as does any hand value other than 0 or 2.
            if (hand == 0)
                c = palette.rightHand;
            else if (hand == 2 && !palette.pedal.isTransparent())
                c = palette.pedal;
            else
                c = palette.leftHand;
            break;
        case PaletteKind::plain:
            c = palette.plain;
            break;
        case PaletteKind::fingers:
            // The range test also protects the array: 0 or a finger above 5 takes the neutral
            // colour.
            return finger >= 1 && finger <= 5 ? palette.fingers[(size_t) (finger - 1)] : palette.noFinger;
        case PaletteKind::twelve:
            return palette.notes[(size_t) pc];
        case PaletteKind::degrees:
            return degreeColour (palette, pc, key);
    }

    if (isBlackKey (pc))
        c = c.interpolatedWith (juce::Colour (black), blackKeyDarkening);
    return c;
}

// Finger 0 makes a fingers row answer with its noFinger colour, and the default context makes a
// degrees row colour as in C major. Callers that know the key need colourFor() itself.
juce::Colour colourForNote (const Palette& palette, int note, int hand) noexcept
{
    return colourFor (palette, note, hand, 0, KeyContext{});
}

juce::Colour colourForNote (const Palette& palette, int note, int hand, int finger) noexcept
{
    return colourFor (palette, note, hand, finger, KeyContext{});
}

// Each fifth adds 7 semitones. Three flats: 7 * -3 = -21, which wraps to 3 (E flat major); in
// minor, (3 + 9) % 12 = 0, C minor.
KeyContext keyContextFor (int fifths, bool minor) noexcept
{
    // Keep the product small before wrapping: any int of fifths is accepted.
    int tonic = pitchClass (7 * (fifths % 12));
    // The relative minor shares the signature and its tonic lies nine semitones above the major
    // one, or three below.
    if (minor)
        tonic = (tonic + 9) % 12;
    return { tonic, minor };
}

bool isBlackKey (int note) noexcept
{
    switch (pitchClass (note))
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

int naturalIndex (int note) noexcept
{
    constexpr int index[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    return index[pitchClass (note)];
}

bool needsWrongNoteCross (const Palette& palette) noexcept
{
    return palette.kind == PaletteKind::twelve || palette.kind == PaletteKind::degrees || palette.custom;
}
} // namespace mv::keycolours
