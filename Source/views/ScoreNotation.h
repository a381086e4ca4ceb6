#pragma once

/** The staff score's page geometry and texts, apart from any painting: where the staves, the
    rows of labels and names and the now line go in a view of a given size for the music in
    view, and the texts of the count-in and of the waiting hint. What the notes look like comes
    from the engraving (notation/Engraving.h).

    Step numbers count diatonic steps from C-1 (middle C, pitch 60, is step 35). The treble
    staff's lines are steps 37 to 45 (E4 to F5), the bass and pedal staves' 25 to 33 (G2 to A3).

    Pure functions; any thread. */

#include "notation/StaffSteps.h"
#include "song/Accidentals.h"
#include "song/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace mv
{
class Lesson;
}

namespace mv::scorenotation
{
/** Where the staves go in a view of a given size (all in pixels unless said otherwise). */
struct Layout
{
    float step = 3.0f;         ///< one staff step, half a line spacing
    float trebleBottom = 0.0f; ///< y of the treble staff's bottom line
    float bassBottom = 0.0f;
    float pedalBottom = 0.0f;
    bool pedalStaff = false;
    float keyWidth = 0.0f; ///< room of the key signature, 0 when none is drawn
    float noteLeft = 0.0f; ///< left edge of the note area; the margin lies left of it
    float nowX = 0.0f;
    float pixelsPerBeat = 1.0f;
    /** The row of the waiting hint and the count-in, above the labels. */
    float hintTop = 0.0f, hintHeight = 0.0f;
    /** Chord labels and marks stack in rows upwards from here, above the notes. */
    float labelBottom = 0.0f;
    int labelRows = 1;
    /** Top of each staff's row of note names: under its notes, or above the treble staff's. */
    std::array<float, 3> namesTop{};
    /** Height of one row of note names: 1.9 steps, or more where the names' smallest font
        needs it. */
    float nameRow = 0.0f;

    /** Steps per view height: 64 with a pedal staff, else 44. */
    int rows() const { return pedalStaff ? 64 : 44; }
    /** y of the bottom line of the staff of that hand (0 treble, 1 bass, others pedal). */
    float staffBottom (int hand) const;
    /** y of the centre of a note on that step, on the staff of its hand. */
    float noteY (int stepNumber, int hand) const;
    /** y of the bottom line of the lowest staff shown. */
    float lowestBottom() const { return pedalStaff ? pedalBottom : bassBottom; }
    /** x of a beat while the play position is at `position`. */
    float xOf (double beat, double position) const;
    /** The beats in view (with a beat of margin either side) for a view `width` wide. */
    double firstBeat (double position) const;
    double lastBeat (double position, float width) const;
};

/** What the music in view needs of the page, in staff steps: how far its signs reach beyond
    each staff, the rows of note names and of labels, and the width of a beat. */
struct Room
{
    std::array<float, 3> above{};  ///< beyond the top line of each staff (treble, bass, pedal)
    std::array<float, 3> below{};  ///< beyond the bottom line
    std::array<int, 3> nameRows{}; ///< rows of note names each staff needs (0: names hidden)
    bool namesAbove = false;       ///< the treble staff's names go above it
    int labelRows = 0;
    float stepsPerBeat = 9.0f;
    float topReserve =
        0.0f; ///< pixels at the top that notes, labels and the hint stay below (the score badge)
    /** The least height of a row of names in pixels: their font stops shrinking at a readable
        size, so on a small page a row takes more than its 1.9 steps. */
    float nameRowLeast = 0.0f;

    bool operator== (const Room&) const = default;
};

/** Steps of one row of note names, and of one row of labels with the gap above it. */
constexpr float nameRowSteps = 1.9f, labelRowSteps = 2.8f, hintRowSteps = 4.0f;

/** The names' font: 1.5 steps, never below 10 px, so a small page keeps them readable; a row
    of names is then at least as much taller than its font as 1.9 steps is than 1.5. */
constexpr float nameFontSteps = 1.5f, nameFontLeast = 10.0f;
constexpr float nameRowLeast = nameFontLeast * nameRowSteps / nameFontSteps;
inline float nameFontHeight (float step) { return std::max (nameFontSteps * step, nameFontLeast); }

/** The layout of a view of that size: rows of 44 or 64 steps (pedal staff) with the step
    clamped to 3..14 px, a key signature's room only in mode 1 with a key other than 0, and
    the now line 22 % into the note area. Music that needs more room than these rows give
    (notes far beyond the staves, names, labels) widens the zones it needs and the step
    shrinks to keep everything in the view; short notes widen the beat. Rows of names are at
    least `room.nameRowLeast` pixels tall, so they too stay inside the view. */
Layout computeLayout (float width, float height, bool pedalStaff, int keyFifths, int accidentalsMode,
                      const Room& room = {});

using notation::keySignatureAlteration;
using notation::stepNumber;

/** The count-in shown before the first beat: ceil (-position), or nothing from beat 0 on. */
std::optional<int> countIn (double position);

/** Where the waiting hint goes and how big its letters are. */
struct HintBox
{
    juce::Rectangle<float> area;
    float fontHeight = 0.0f;
};

/** The waiting hint's box for a text `textWidth` wide in a font `fontHeight` tall: as wide as the
    text and a step of air either side, centred on the now line, moved sideways to stay between
    the margin and the view's right edge. A text too wide for the note area gets smaller letters
    (down to 9 px) before its end is cut. */
HintBox hintBox (const Layout& layout, float viewWidth, float textWidth, float fontHeight);

/** The waiting hint: translated "Joue : " followed by the expected notes' names joined with
    " + ". Each name is spelt as the song writes the expected note found between position - 1
    and the first note after position + 1 (binary search, never a walk of the whole song), else
    as the key and writing prefer. */
juce::String waitingHint (const Lesson& lesson, NoteWriting writing);
} // namespace mv::scorenotation
