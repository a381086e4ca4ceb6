#pragma once

/** What the notes of a span give the chord analysis, heard as a teacher hears them: the first
    stage of the recognition (Recognition.h).

    - The bass: among the lowest notes where each is struck (alone, in octaves, or under a
      chord on the bar's downbeat), the class heard longest by the accent of its beat. A bass
      struck alone earlier in the bar carries on under chords of the accompaniment above it (a
      march's bass and chords) for the choice of the chord, never to be named: a slash names a
      note that sounds. A chord of the hand held well past a short bass struck before it stands
      on its own lowest note. A bass breaking a chord through the bar (C E G E) keeps its
      lowest note.
    - The upper voices, by pitch class: each note weighs the time it sounds in the span times
      the accent of where it is heard first (the bar's downbeat, its middle, a beat, between
      beats), double in a chord of the hand (the accompaniment is the harmony). A note
      approached and left by step in its own line (a line sounds one note at a time) passes:
      going on in the same direction only when no longer than the longer note beside it, a
      neighbour returning whatever its length; never a bass struck on the downbeat, nor a note
      of a beat or more struck at the span's start against a new bass note as long (a hymn),
      nor a neighbour struck there with a new bass note at least as long as its third, fifth or
      seventh (the strong beat of a new harmony: E D E over a new E bass is E7). A
      note on a strong beat falling by step onto a chord tone heard after it in the span leans
      on it (an appoggiatura). Passing and leaning notes are kept apart from the chord tones.
    - The classes heard as chord tones: the bass, notes struck at the span's start (or held
      into it through half of it), notes struck on the bar's strong beats, notes in a chord of
      the hand, bass-line notes on a beat, short notes leapt to and from in a figure, classes
      held through half the span or struck again and again. The firm ones (held, struck again,
      in a chord of the hand) may be a chord's added sixth, ninth, suspension or major seventh.
      In a span of two beats or more, a class first heard on its last beat outside a chord of
      the hand is none when it is only struck between the beats there (a figure's turn) or
      comes with a new bass note and another new class (a new chord on the weak beat): the
      span keeps the chord of its strong beat.
    - The texture: a single line (never two classes at once) names no chord unless it leaps
      through a chord over a whole bar (an arpeggio); a bass held alone in octaves does where
      other voices sound together within two bars of it.
    - The written spelling of each class, for naming the chord.

    Pure functions; any thread. */

#include "song/Song.h"

#include <array>
#include <cstdint>

namespace mv
{
/** Where a span lies: its bar (for the accents of its notes) and the beat of the metre. */
struct ChordContext
{
    double barStart = 0.0;
    double barLength = 0.0; // 0: the span is a bar of its own
    double beatLength = 1.0;
    bool evenMetre = false;    // the middle of the bar is a strong beat
    double longestNote = 32.0; // no note lasts longer (the song's longest, at most 32 beats): how
                               // far back a note sounding in the span may have started
    /** The song's notes outside its key (notesOutsideKey()), from which the passage's key is
        found as from all of them; null to look at all of them. */
    const std::vector<SongNote>* notesOutsideKey = nullptr;
};

struct ChordSpan
{
    std::array<double, 12> core{};    // upper voices' chord-tone weight by class
    std::array<double, 12> leaning{}; // weight of notes leaning on another class
    std::array<uint16_t, 12> leansOn{};
    std::array<double, 12> passing{}; // weight of passing and neighbour notes
    double upperTotal = 0.0;          // core + leaning + passing

    uint16_t sounding = 0;      // every class heard, bass included
    uint16_t chordTones = 0;    // classes heard as chord tones
    uint16_t accompaniment = 0; // classes struck in chords of a hand
    uint16_t firmTones = 0;     // chord tones held, struck again or in a chord of the hand: enough
                                // for an added sixth or ninth, a suspension, a major seventh
    int bass = -1;              // the bass pitch, -1 with none
    bool bassHeld = false;      // the bass sounds through the whole span
    bool bassCarried = false;   // the bass was struck before the span and no longer sounds: it
                                // helps choose the chord but is never named after a slash
    bool bassLeaves = false;    // the bass stops within the span and its hand plays above it (a
                                // stride or Alberti bass)
    bool upperLine = false;     // the voices above the bass's class are one line moving: two
                                // notes or more struck in the span, one class at a time
    bool bassLong = false;      // a note of the bass's class sounds through half the span
    uint16_t withBass = 0;      // classes sounding at once with the bass
    uint16_t withBassClass = 0; // classes sounding at once with a note of the bass's class
    bool singleLine = false;    // never two classes at once
    bool arpeggio = false;      // a single line leaping through a whole bar
    uint16_t octaves = 0;       // classes sounding in two keys at once
    uint16_t atStart = 0;       // upper voices' classes sounding at the span's start
    bool harmonyNearby = false; // two classes sound together in the span or the bars around it

    /** Per class, how many notes are written with each alteration, -2 to 2. */
    std::array<std::array<uint8_t, 5>, 12> written{};
};

/** The span [from, to) of `notes` (sorted by start); only notes that started less than 32 beats
    before it are looked at. */
ChordSpan gatherChordSpan (const std::vector<SongNote>& notes, double from, double to,
                           const ChordContext& context);
} // namespace mv
