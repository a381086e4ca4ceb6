#pragma once

/** The notes each staff writes in one bar, and the voice each is written in.

    A note belongs to the bar it starts in; a note that crosses a bar line is written up to it
    and goes on, tied, from the start of the next bar. Within one bar, a staff whose notes follow
    one another (or sound together as chords of one length) is one voice, its stems going by
    position. Where one note is still held while another starts, or notes of different lengths
    start together, the staff is written in two voices for that bar: its notes are dealt to
    lines, each note joining the chord of its onset and length or else the free line nearest in
    pitch; the line highest in pitch is the upper voice (stems up), the others the lower voice
    (stems down). Each voice then has its own rests.

    Pure functions; any thread. */

#include "Engraving.h"

#include <vector>

namespace mv::notation
{
struct BarPiece
{
    uint32_t note = 0; ///< index in the song's notes
    double start = 0.0, length = 0.0;
    bool tiedIn = false, tiesOut = false;
    int8_t staff = trebleStaff;
    /** 0 alone in its staff in this bar; 1 the upper, 2 the lower voice. */
    int8_t voice = 0;
};

/** The pieces of every staff in that bar, by staff, then start (longer notes first at one
    start), each with its voice. `out` is cleared first. */
void barPieces (const Song& song, const EngravingFacts& facts, int64_t barIndex, std::vector<BarPiece>& out);

/** The rests of every staff from bar 0 to the bar of the song's last note end: the gaps of each
    voice filled bar by bar, and a whole-bar rest in every bar where a staff has nothing, before
    a hand's first note and after its last as between. The pedal staff has rests only when the
    song has pedal notes. Sorted by beat. `facts` must hold the bar length and longest note. */
std::vector<RestMark> staffRests (const Song& song, const EngravingFacts& facts);

/** The last bar staffRests writes rests in (the bar of the song's last note end), -1 for none. */
int64_t lastRestBar (const Song& song, const EngravingFacts& facts);

/** Appends the rests staffRests writes in bars first..last (at most lastRestBar), sorted by
    beat; those of one bar lie within it. False once `out` holds maxRestMarks rests. */
bool appendStaffRests (const Song& song, const EngravingFacts& facts, int64_t first, int64_t last,
                       std::vector<RestMark>& out);
} // namespace mv::notation
