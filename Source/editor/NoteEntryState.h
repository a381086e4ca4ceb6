#pragma once

/** The note-entry state the editor screen keeps beside its document: what the letter keys and
    the keys played on an instrument share, so that typed and played notes continue each
    other's chords and octaves. A default-constructed record is the state after a reset.

    Plain value; message thread (the screen owns it). */

#include <cstdint>

namespace mv::editor
{
struct NoteEntryState
{
    bool fingeringPending = false; ///< Ctrl+F with a selection: the next digit 0 to 5 is a fingering
    int32_t lastPitch = 60;        ///< last note written or selected alone; octave of the note letters
    double chordStart = 0.0;       ///< beat where the chord being entered starts
    uint32_t lastKeyTime = 0;      ///< millisecond counter of the last key played; 0 for none
    uint32_t chordHands = 0;       ///< bit (1 << hand) per hand that has a note in the chord being entered
    int32_t splitPoint = 60;       ///< played keys below this pitch go to the left hand
    bool chordMode = false;        ///< the "Accord" toggle: played keys keep stacking on the chord
};
} // namespace mv::editor
