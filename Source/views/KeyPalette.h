#pragma once

/** Key colour palettes: the colour in which a note to be played is painted on the keys, the
    falling bars, the staff notes and the judgement effects.

    The table of 21 palettes is built once, on first use (safe against concurrent first use),
    and never grows or shrinks afterwards, so a view may hold a reference to a row for the life
    of the process. The only change to the table is the rewrite of the "custom" row by
    setCustomColours() (CustomColours.h), which every holder of that row sees on its next paint.

    colourFor() runs for every visible note of every view at 60 Hz: it allocates nothing, looks
    nothing up by text and takes no lock. Everything here belongs to the message thread, except
    that the first building of the table may happen on any thread.
*/

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace mv::keycolours
{
/** How a palette chooses the colour of a note. */
enum class PaletteKind : int
{
    naturals = 0, // by the white key at or below the note; black keys darkened
    hands = 1,    // by the note's hand; black keys darkened
    plain = 2,    // one colour; black keys darkened
    fingers = 3,  // by the note's finger
    twelve = 4,   // one colour per pitch class
    degrees = 5   // by the scale degree in the key of the piece
};

/** One row of the palette table. A slot the kind does not use holds 0 (transparent black). */
struct Palette
{
    const char* id = "";         // stable identifier, stored in the "keyPalette" setting
    const char* frenchName = ""; // French source text of the display name
    PaletteKind kind = PaletteKind::naturals;
    std::array<juce::Colour, 7> naturals{}; // C D E F G A B, or degrees 1 to 7
    juce::Colour rightHand;
    juce::Colour leftHand;
    juce::Colour plain;
    bool showNoteNames = false;            // the keyboard always writes note names on its keys
    std::array<juce::Colour, 5> fingers{}; // thumb (1) to little finger (5)
    juce::Colour noFinger;
    std::array<juce::Colour, 12> notes{}; // pitch classes C to B
    juce::Colour pedal;                   // 0: pedal notes take the left-hand colour
    bool custom = false;                  // the row follows the learner's own colours

    /** The display name in the current UI language. */
    juce::String name() const;
};

/** The key of the piece, for colouring by scale degree. C major is { 0, false }. */
struct KeyContext
{
    int tonic = 0; // pitch class of the tonic, 0 = C
    bool minor = false;
};

/** The 21 rows in table order; the first is the default palette. */
const std::vector<Palette>& palettes();

/** The first row, "rainbow". */
const Palette& defaultPalette();

/** The row whose id equals the text exactly (case-sensitive), or nullptr. */
const Palette* findPalette (const juce::String& id);

/** findPalette (id), else the default palette. */
const Palette& paletteOrDefault (const juce::String& id);

/** The colour of one note. note is any MIDI pitch (wrapped into a pitch class), hand 0 right,
    1 left, 2 pedal, finger 0 for none or 1 to 5. No allocation, no lock. */
juce::Colour colourFor (const Palette& palette, int note, int hand, int finger,
                        const KeyContext& key) noexcept;

/** colourFor in C major, with no finger or with the finger given. */
juce::Colour colourForNote (const Palette& palette, int note, int hand) noexcept;
juce::Colour colourForNote (const Palette& palette, int note, int hand, int finger) noexcept;

/** The key of a signature of fifths (sharps positive, flats negative), major or minor. */
KeyContext keyContextFor (int fifths, bool minor) noexcept;

/** True for pitch classes 1, 3, 6, 8 and 10. */
bool isBlackKey (int note) noexcept;

/** 0 to 6: the white key at or below the pitch class (C C D D E F F G G A A B). */
int naturalIndex (int note) noexcept;

/** True where red can be a note colour (twelve, degrees, custom): the views then mark a wrong
    note with a cross as well as in red. */
bool needsWrongNoteCross (const Palette& palette) noexcept;

namespace detail
{
/** The table itself, for setCustomColours() to rewrite the custom row in place. */
std::vector<Palette>& mutablePalettes();
} // namespace detail
} // namespace mv::keycolours
