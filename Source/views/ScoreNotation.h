#pragma once

/** The notation decisions of the staff score, apart from any painting: where a note sits on
    the staff, which ledger lines it needs, how its head, stem, flags and dot are drawn, which
    accidental it shows, where its name goes in a chord, and the texts of the count-in and of
    the waiting hint. The score view paints what these return; tests call them directly.

    Step numbers count diatonic steps from C-1 (middle C, pitch 60, is step 35). The treble
    staff's lines are steps 37 to 45 (E4 to F5), the bass and pedal staves' 25 to 33 (G2 to A3).

    Pure functions; any thread. */

#include "song/Accidentals.h"
#include "song/Song.h"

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

/** The layout of a view of that size: rows of 44 or 64 steps (pedal staff) with the step
    clamped to 3..14 px, a key signature's room only in mode 1 with a key other than 0, and
    the now line 22 % into the note area. */
Layout computeLayout (float width, float height, bool pedalStaff, int keyFifths, int accidentalsMode);

/** The diatonic step of the natural written for `pitch` with that alteration. */
int stepNumber (int pitch, int alteration);

/** Steps of the ledger lines a note on that step needs on the staff of its hand (0 treble,
    others bass or pedal), from the staff outwards; empty inside the staff. */
std::vector<int> ledgerLineSteps (int stepNumber, int hand);

/** How a note of that length and step is drawn. */
struct NoteShape
{
    bool hollow = false;    ///< 2 beats and longer
    bool stem = true;       ///< shorter than a whole note
    bool stemUp = true;     ///< the note lies below its staff's middle line
    int flags = 0;          ///< 0, 1 or 2
    bool dot = false;       ///< dotted whole, half, quarter or eighth
    bool dotRaised = false; ///< the dot of a note on a line moves up into the space above
};
NoteShape noteShape (double length, int stepNumber, int hand);

/** The accidental drawn before each note, in song order (-2 to +2, 0 for a natural), or none.
    Mode 0 ("each"): every altered note shows its alteration and no natural is ever drawn.
    Mode 1 ("key"): only where the note differs from what the key signature and the earlier
    accidentals of its bar, on its staff and at its octave, put in force. Linear in the notes
    (they are sorted by start, so bars only grow). */
std::vector<std::optional<int>> computeAccidentals (const Song& song, NoteWriting writing,
                                                    int accidentalsMode);

/** The alteration the key signature of `fifths` gives to a natural of that step number. */
int keySignatureAlteration (int fifths, int stepNumber);

/** Cheap fingerprint of a song's notes: 16 sampled notes, so the cost never grows with the
    song. `handWeights` adds 5 for the left hand and 9 for the pedals (the rest cache's form);
    otherwise the notes' spellings are weighed (the accidental cache's form). 0 when empty. */
double notesFingerprint (const std::vector<SongNote>& notes, bool handWeights);

/** The top of the name box of note `index`: below (place 0) the lowest head of its chord in
    its hand, or above (place 1) the highest head or stem; names of one chord stack from the
    highest pitch at the top to the lowest at the bottom, and each hand keeps its own stack.
    Left-foot marks push names below further down, right-foot marks those above further up.
    Only the contiguous run of notes starting within 1/32 beat of the note is examined. */
float nameTop (const Song& song, size_t index, int namesPlace, NoteWriting writing, const Layout& layout);

/** The count-in shown before the first beat: ceil (-position), or nothing from beat 0 on. */
std::optional<int> countIn (double position);

/** The waiting hint: translated "Joue : " followed by the expected notes' names joined with
    " + ". Each name is spelt as the song writes the expected note found between position - 1
    and the first note after position + 1 (binary search, never a walk of the whole song), else
    as the key and writing prefer. */
juce::String waitingHint (const Lesson& lesson, NoteWriting writing);
} // namespace mv::scorenotation
