#pragma once

/** One note as a Luam notes line gives it, before the document reader places it. */

#include <cstdint>

namespace mv
{
struct LuamNote
{
    int64_t start = 0; // ticks from the start of the notes block
    int pitch = 60;
    int accidental = 0; // as written, -2 to +2; 0 when none or written as a MIDI number
    int64_t length = 6720;
    int velocity = 80; // checked, never stored in the song
    int hand = 0;      // 0 not given, 1 right, 2 left, 3 pedal
    int finger = 0;    // 0 not given, 1 thumb to 5 little finger
    int foot = 0;      // 0 not given, 1 right toe, 2 right heel, 3 left toe, 4 left heel
};
} // namespace mv
