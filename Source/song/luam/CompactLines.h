#pragma once

/** Compact note lines, the dense way Luam writes music:
        notes ("1:1", "Piano", "mf C4/8 D4 E4 [C4 E4 G4]/2~ | (3:2 C5 D5 E5) [C4 E4 G4]")
    pitch words with durations (/4, /8., /4t) that carry over to the next element, rests "r",
    chords in brackets, ties "~" (pitch by pitch, to the next element only), articulations
    (' staccato, > accent, _ tenuto, ^ marcato), velocities "@100", dynamic words, tuplets
    "(n:m ...)" nested up to 8 deep, and bar checks "|" tested against the piece's metre.

    The line is read once, left to right, with no backtracking. Notes come back timed in ticks
    from the start of the line; the document reader places them and gives hands and fingers.
    Each line has its own parser object: any thread.
*/

#include "ExactLines.h"

#include <array>
#include <functional>
#include <vector>

namespace mv
{
/** Times inside nested tuplets can exceed 64 bits before they are mapped back to the line. */
using LuamWideTicks = __int128;

/** One level of (n:m ...) nesting; the whole line is the outermost group, n = m = 1. */
struct TupletGroup
{
    const TupletGroup* enclosing = nullptr;
    int64_t n = 1;
    int64_t m = 1;
    LuamWideTicks start = 0;  // where the group begins, in the enclosing group's time
    LuamWideTicks length = 0; // running time inside the group, in its own time

    /** A time of this group in ticks of the whole line (m/n per level, halves up). */
    LuamWideTicks toBlockTicks (LuamWideTicks time) const;
};

/** What may follow a note or chord: ~'>_^@velocity. */
struct NoteSuffix
{
    bool tie = false;
    bool staccato = false;
    bool accent = false;
    bool tenuto = false;
    bool marcato = false;
    int velocity = 0; // 0 when not written
};

class CompactLineParser
{
public:
    /** Whether a tick from the start of the line falls on a bar line of the piece. */
    using BarLineTest = std::function<bool (int64_t)>;

    CompactLineParser (std::string_view line, int velocity, BarLineTest barLineTest);

    /** The notes in creation order and the line's length. Throws Fail with
        "notes : <message> (car. <column>)", without a line number. */
    LuamBlock parse();

    /** The same parser made ready for another line, its storage kept: a reader of many lines
        allocates nothing per line once the storage has grown. */
    void reset (std::string_view line, int velocity, BarLineTest barLineTest);

    /** parse() into a block whose storage is reused. */
    void parseInto (LuamBlock& block);

private:
    void parseCompactNotes (TupletGroup& group, int depth);
    void parseTuplet (TupletGroup& group, int depth);
    void parseChord (TupletGroup& group);
    void parseWordElement (TupletGroup& group);
    int64_t parseLuamDuration();
    NoteSuffix parseSuffix();
    std::string_view readWord();
    int64_t readDigitRun (std::string_view& digits);
    void skipSpaces();
    void addElement (TupletGroup& group, const NoteSuffix& suffix);
    void emitNotes (int64_t blockStart, int64_t blockLength, const NoteSuffix& suffix);
    void checkLength (const TupletGroup& group);
    [[noreturn]] void fail (const juce::String& message) const;

    std::string_view text;
    size_t pos = 0;
    int velocity = 80;
    BarLineTest barLine;
    int64_t duration = 6720;
    std::vector<LuamNote> notes;
    std::vector<int64_t> nominalLengths; // per note: block ticks before shortening, over ties

    std::array<int, 128> pendingTie; // pitch -> index of the note a "~" left open, or -1
    std::vector<int> pendingPitches;
    std::vector<std::pair<int, int>> newPending; // emitNotes' pitches tied onwards, and their notes

    // The pitches of the element being read, in written order, and their written accidentals.
    std::vector<int> elementPitches;
    std::array<int, 128> elementAccidentals{};

    const TupletGroup* outermost = nullptr;
};
} // namespace mv
