#pragma once

/** The octave lines (8va, 8vb, 15ma, 15mb, 22ma, 22mb) of one staff of a MuseScore file.

    MuseScore stores the written pitch of a note under an octave line and moves it only when it
    plays, so the notes a line covers are read an octave (or two, or three) off unless the line
    is applied. The staff reader reports its measures, the notes each stores and the lines it
    meets; once the staff is read, apply() moves every note the lines cover to the pitch that
    sounds. As in the program that writes these files, a line moves every voice of its staff
    from its start up to (not including) its end, and a later line's start or end overrides an
    earlier one's at the same point.

    A line moves each note by where that note starts, tied or not; the note keeps the shift in
    its octaveShift, so that the flattening joins a tie across the line's edge by the written
    pitch and the tied continuation sounds at the pitch of the note its tie starts from.

    Positions are beats from the start of the staff. A note moved outside 0..127 keeps its
    written pitch. One per staff being read; no locking. */

#include "ImportedScore.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

namespace mv::score
{
/** Semitones an ottava subtype moves its notes: "8va" (or "8va alta") 12, "8vb" (or "8va
    bassa") -12, "15ma" 24, "15mb" -24, "22ma" 36, "22mb" -36, and the older numbers 0 to 5 for
    the same six in that order; 0 for anything else. */
int32_t ottavaShift (const juce::String& subtype);

class OctaveLines
{
public:
    /** The staff's next measure, the part's measure `index`, begins at `start` beats; its notes
        from `firstNote` on are the staff's. */
    void beginMeasure (size_t index, size_t firstNote, double start);

    /** A line starting at `position` beats in the current measure, ending `measures` measures
        later at that position moved by `beats` (how versions 3 and later write the end). */
    void addLineTo (double position, int64_t measures, double beats, int32_t shift);

    /** A line starting at `position` in the current measure, ended later by closeLine() (how
        version 2 writes it), under the spanner identifier `id`. */
    void openLine (int32_t id, double position, int32_t shift);
    void closeLine (int32_t id, double position);

    /** Moves the notes the lines cover in the part's `measures`, before any other staff of the
        part adds notes to them; `end` is the staff's length in beats. */
    void apply (std::vector<ImportedMeasure>& measures, double end) const;

private:
    struct Stored
    {
        size_t index;
        size_t firstNote;
        double start;
    };
    struct Line
    {
        double from;
        int64_t measure = -1; // with `measures` and `beats`: an end to find once all starts are known
        int64_t measures = 0;
        double beats = 0.0;
        double to = 0.0;
        int32_t shift = 0;
    };

    std::vector<Stored> stored; // per measure of the staff
    std::vector<Line> lines;    // in the order met
    std::map<int32_t, size_t> open;

    /** The start of the staff's measure `index` (from 0), `end` past the last one. */
    double measureStart (int64_t index, double end) const;
};
} // namespace mv::score
