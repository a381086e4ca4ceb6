#pragma once

/** The learner's own key colours: one per note, one per finger and one per hand, and which of
    the three sets the "custom" palette uses.

    One process-wide record holds them; it starts with the defaults (created on first use, safe
    against concurrent first use) and changes only through setCustomColours(), which also
    rewrites the "custom" row of the palette table in place. The record is stored in the
    settings as four short texts (customNotes, customFingers, customHands, customMode); this
    module turns the record into those texts and back but reads and writes no setting itself.

    Message thread only (the reading and writing of the texts is pure and may run anywhere).
*/

#include "KeyPalette.h"

#include <array>

namespace mv::keycolours
{
struct CustomColours
{
    enum Mode : int
    {
        note = 0,   // a colour per note
        finger = 1, // a colour per finger
        hand = 2    // a colour per hand
    };

    /** A record holding the defaults. */
    CustomColours();

    std::array<juce::Colour, 12> notes;  // pitch classes C to B
    std::array<juce::Colour, 6> fingers; // fingers 1 to 5, then notes without finger
    juce::Colour rightHand;
    juce::Colour leftHand;
    juce::Colour pedal;
    Mode mode = note;

    bool operator== (const CustomColours&) const = default;
};

/** The four settings texts of a record. */
struct CustomColoursText
{
    juce::String notes;   // "customNotes": 12 colours joined by ","
    juce::String fingers; // "customFingers": 6 colours
    juce::String hands;   // "customHands": right, left, pedal
    juce::String mode;    // "customMode": "note", "finger" or "hand"
};

/** The process-wide record: the defaults until the first setCustomColours(). */
const CustomColours& currentCustomColours();

/** Stores the record process-wide and rewrites every custom row of palettes() to follow it. */
void setCustomColours (const CustomColours& colours);

/** base, with what the palette supplies: its hand colours (a hands palette), its finger
    colours (a fingers palette) or its twelve note colours in C major (any other). */
CustomColours customFromPalette (const CustomColours& base, const Palette& palette);

/** Colours as "#rrggbb" (lower case, alpha dropped) joined by ","; mode "note", "finger" or
    "hand". */
CustomColoursText writeCustomColours (const CustomColours& colours);

/** The defaults, overwritten by every well-formed colour of the texts. Never fails: a missing
    or malformed item keeps the default of its slot; an unknown mode gives the note mode. */
CustomColours readCustomColours (const CustomColoursText& text);

/** The opaque colour of "#" plus six hexadecimal digits (either case, white space around
    allowed), or 0 for any other text. Independent of the C locale. */
juce::Colour parseHexColour (const juce::String& text);

namespace detail
{
/** Makes a palette row follow the record: its colours, and its kind from the mode. */
void writeCustomRow (Palette& row, const CustomColours& colours);
} // namespace detail
} // namespace mv::keycolours
