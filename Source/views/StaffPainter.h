#pragma once

/** Paints engraved bars (notation/Engraving.h) into a view: ledger lines, heads, stems and
    flags, beams, dots, accidentals and rests, each at the x of its beat plus its offsets in
    steps. The staff score and the editor's views (line, pages, PDF) paint their notes through
    here, so that every view draws the same engraving the same way; each view adds what is its
    own (duration bars and state colours, selection, names, fingers).

    Pixel details that keep lines crisp (a stem 1.6 px wide, ledger lines 1.2 px high) follow
    the views' long-standing drawing. Message thread (fonts); paints into any context. */

#include "ShapeBatch.h"
#include "notation/Engraving.h"
#include "notation/LineSpacing.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mv::staffpaint
{
/** Where an engraving lies in a view: a beat's x is linear (the scrolling staves), or follows an
    engraver's spacing of a printed line; a staff position's y counts up from its staff's bottom
    line. */
struct Frame
{
    float step = 10.0f;
    std::array<float, notation::staffCount> bottoms{};
    double originBeat = 0.0; ///< the beat at originX, when no line spacing is given
    float originX = 0.0f;
    float pixelsPerBeat = 90.0f;
    /** When set, a beat's x is originX plus its x in this spacing (in steps). */
    const notation::LineSpacing* line = nullptr;
    /** When set, the notes' shapes are gathered there (to be drawn by the caller once every
        note is in) rather than drawn one by one. */
    ShapeBatch* batch = nullptr;

    float xOf (double beat) const
    {
        return line != nullptr ? originX + line->xOf (beat) * step
                               : originX + (float) (beat - originBeat) * pixelsPerBeat;
    }
    float yOf (float position, int staff) const { return bottoms[(size_t) staff] - position * step; }
};

/** The layers of a batch, from the lowest: each note's parts lie over the same parts of
    the notes before it and under its other parts, as when drawn note by note. */
enum BatchLayer
{
    barsLayer,
    ledgersLayer,
    headsLayer,
    partsLayer, ///< heads drawn in parts (halo, lit inside, rim), in the order of their positions
    stemsLayer,
    tiesLayer,
    dotsLayer,
    signsLayer,
    namesLayer,
    marksLayer,
    beamsLayer
};

/** How one note looks: its fill, its rim and whether it is lit as expected now. */
struct NoteLook
{
    juce::Colour fill, edge;
    bool highlighted = false;
};

/** The rectangle of a head. */
juce::Rectangle<float> headBounds (const Frame&, float chordX, const notation::EngravedChord&,
                                   const notation::EngravedHead&);

/** The faint bar from a head as long as its note sounds (`lengthPixels`), in the colour given
    (made faint here). `alternate` is 0 or 1, alternating from chord to chord of a staff: in a
    batch, the bars of neighbouring chords go to separate layers, so that they still darken
    where they overlap. */
void paintDurationBar (juce::Graphics&, const Frame&, float chordX, const notation::EngravedChord&,
                       const notation::EngravedHead&, float lengthPixels, juce::Colour, int alternate = 0);

/** The ledger lines of a chord, under all its heads. */
void paintLedgerLines (juce::Graphics&, const Frame&, float chordX, const notation::EngravedBar&,
                       const notation::EngravedChord&, juce::Colour);

/** One head: hollow for half notes and longer; a highlighted note gets a halo and a lit fill. */
void paintHead (juce::Graphics&, const Frame&, float chordX, const notation::EngravedChord&,
                const notation::EngravedHead&, const NoteLook&);

/** The ties of a chord's notes that go on past its bar, curving away from the stem to the next
    bar's start; with `fromBefore`, also the ties coming in from the left to notes that started
    in a bar not drawn (the first bar of a system). */
void paintTies (juce::Graphics&, const Frame&, float chordX, const notation::EngravedBar&,
                const notation::EngravedChord&, juce::Colour, bool fromBefore);

/** The left edge of the chord's stem line, 1.6 px wide. */
float stemLeft (const Frame&, float chordX, const notation::EngravedChord&);

/** The stem and, on an unbeamed chord, its flags. A beamed stem ends on its beam's line as
    paintBeam draws it. */
void paintStem (juce::Graphics&, const Frame&, float chordX, const notation::EngravedBar&,
                const notation::EngravedChord&, juce::Colour);

/** Every segment of a beam, each in the colour of the chord it starts from. */
void paintBeam (juce::Graphics&, const Frame&, const notation::EngravedBar&, const notation::EngravedBeam&,
                const juce::Colour* chordColours);

void paintDots (juce::Graphics&, const Frame&, float chordX, const notation::EngravedBar&,
                const notation::EngravedChord&, juce::Colour);

void paintAccidentals (juce::Graphics&, const Frame&, float chordX, const notation::EngravedBar&,
                       const notation::EngravedChord&, juce::Colour);

/** The x of a rest sign's centre: right of its beat, or centred between its bar's lines for a
    whole-bar rest. */
float restCentre (const Frame&, const notation::EngravedBar&, const notation::EngravedRest&);

/** What a rest sign covers. */
juce::Rectangle<float> restBounds (const Frame&, const notation::EngravedBar&, const notation::EngravedRest&);

/** A rest sign in the current colour. */
void paintRest (juce::Graphics&, const Frame&, const notation::EngravedBar&, const notation::EngravedRest&);

/** True when a rest would cover a head of another staff's chord (a hand crossing over): it is
    then left out rather than drawn over those notes. */
bool restMeetsOtherNotes (const Frame&, const notation::EngravedBar&, const notation::EngravedRest&);

/** The bar line at the start of a bar: its x. */
float barLineX (const Frame&, const notation::EngravedBar&);

/** A rounded stroke, as the signs are drawn. */
juce::PathStrokeType roundStroke (float thickness);
} // namespace mv::staffpaint
