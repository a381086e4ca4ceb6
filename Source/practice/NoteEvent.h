#pragma once

/** One input event on its way from a keyboard, the mouse or the microphone to the main screen.

    A plain record: a note on or off, a sustain-pedal change or an expression value. It travels
    through NoteEventQueue, so it stays small and trivially copyable.
*/

#include <cstdint>
#include <type_traits>

namespace mv
{
struct NoteEvent
{
    int note = 60;             // MIDI note 0..127; 0 for controller events
    float value = 0.8f;        // velocity 0..1 (0 for a note-off), or expression controller / 127
    bool on = true;            // note on, sustain down; always true for expression
    bool fromKeys = false;     // played on the on-screen or computer keyboard
    bool sustain = false;      // a sustain-pedal event
    bool expression = false;   // an expression event
    bool pedalboard = false;   // a note of the organ pedalboard
    std::int8_t division = -1; // organ division of the source (0 great .. 3 pedal), -1 none
    bool fromMic = false;      // detected by the microphone
};

static_assert (std::is_trivially_copyable_v<NoteEvent>);
} // namespace mv
