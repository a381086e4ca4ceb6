#pragma once

/** One bar of a song engraved as a piano score, apart from any painting: its chords (the notes
    of one hand that start together and are written with one stem; a note that crosses a bar
    line is written up to it and tied to its continuation in the next bar), their heads (a
    second puts its upper or lower head on the other side of the stem), stems, flags and dots,
    the beams
    that join eighths and shorter notes within a beat, the accidentals stacked in columns left
    of the heads, the rests of each hand moved clear of its notes, the place of the bar line and
    how far the signs reach above and below each staff.

    Every length is in staff steps (half a line spacing) and every height a staff position
    (steps above the staff's bottom line, StaffSteps.h), so the staff score, the editor's line,
    its pages and the PDF lay the same engraving out at their own size: a painter places a
    chord at the x of its beat and adds the offsets. Only the beam's slope is tied to beats: the
    beam runs straight from the first stem to the last, and a stem between meets it in
    proportion to its beat, which holds at any horizontal scale.

    Pure functions; any thread. ScoreEngraving (ScoreEngraving.h) caches the bars of a song. */

#include "StaffSteps.h"

#include "song/Accidentals.h"
#include "song/Song.h"
#include "song/SongRests.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mv::notation
{
/** Sizes of the engraved signs, in staff steps. */
namespace size
{
constexpr float headWidth = 2.6f;
constexpr float headHalfHeight = 1.0f;
/** A head on the other side of the stem sits this far from its column, touching the stem. */
constexpr float displacedHead = 2.45f;
constexpr float stemLength = 7.0f;
/** Flags are this far apart along the stem, and reach this far right of it. */
constexpr float flagPitch = 1.6f, flagReach = 1.7f;
constexpr float beamThickness = 1.0f, beamPitch = 1.5f;
/** A partial beam (a sixteenth beside an eighth) is as long as a head is wide. */
constexpr float stubLength = 2.4f;
constexpr float dotGap = 0.4f, dotSize = 0.6f;
/** The second dot of a double-dotted note lies this far right of the first. */
constexpr float dotPitch = 1.0f;
/** A tie leaves its head this far from the head's centre, on the side away from the stem. */
constexpr float tieReach = 2.2f;
/** Ledger lines reach this far beyond the heads on either side. */
constexpr float ledgerReach = 0.6f;
/** Room the spacing rule gives the shortest gap between two onsets of a hand: a head, an
    accidental and air between them (3.5 staff spaces). */
constexpr float shortestGapRoom = 7.0f;
/** The narrowest beat of a score, whatever it holds. */
constexpr float narrowestBeat = 9.0f;
/** A bar's first head stands at least a staff space after the bar line, and an accidental or
    other sign before it at least half a space. */
constexpr float barLineToHead = 2.0f, barLineToSign = 1.0f;
} // namespace size

/** A box in steps: x from the chord's (or the rest's) x, y as staff positions (up is larger). */
struct StepBox
{
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;

    bool intersects (const StepBox& other) const
    {
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
    StepBox movedBy (float dx, float dy) const { return { left + dx, right + dx, bottom + dy, top + dy }; }

    bool operator== (const StepBox&) const = default;
};

/** What the accidental drawer covers for an alteration (-2..2, 0 a natural), relative to the
    x it is given and to the head's position. */
StepBox accidentalGlyphBox (int alteration);

struct EngravingOptions
{
    NoteWriting writing = NoteWriting::simple;
    /** True: accidentals only where a note differs from the key signature and the earlier
        accidentals of its bar (on its staff, at its octave). False: one before every altered
        note and never a natural. */
    bool byKeySignature = true;

    bool operator== (const EngravingOptions&) const = default;
};

struct EngravedHead
{
    uint32_t note = 0;      ///< index in the song's notes
    int16_t position = 0;   ///< staff position of its centre
    int8_t alteration = 0;  ///< what it is written with (its name and its line)
    bool duplicate = false; ///< the same pitch as the head before it: drawn once
    bool tiedIn = false;    ///< the note started in an earlier bar and goes on here
    bool tiesOut = false;   ///< the note goes on past this bar's end, tied
    float x = 0.0f;         ///< left edge, from the chord's x
    int16_t dot = 0;        ///< position of its dot, when the chord is dotted

    StepBox box() const { return { x, x + size::headWidth, position - 1.0f, position + 1.0f }; }
    /** The head where its note is named and fingered: not a repeat of the head before it nor
        the tied continuation of a note from an earlier bar. */
    bool named() const { return !duplicate && !tiedIn; }

    bool operator== (const EngravedHead&) const = default;
};

struct EngravedAccidental
{
    int8_t value = 0; ///< -2..2, 0 a natural
    int16_t position = 0;
    float x = 0.0f; ///< the x to give the accidental drawer, from the chord's x

    StepBox box() const { return accidentalGlyphBox (value).movedBy (x, (float) position); }

    bool operator== (const EngravedAccidental&) const = default;
};

struct EngravedChord
{
    double beat = 0.0;   ///< onset
    double length = 0.0; ///< the written length (the longest of its notes, within the bar)
    int8_t staff = trebleStaff;
    /** 0 alone at its onset in its hand; 1 the upper voice (stems up), 2 a lower one (stems
        down) when notes of different lengths start together. */
    int8_t voice = 0;
    bool hollow = false; ///< half notes and longer
    bool hasStem = true; ///< shorter than a whole note
    bool stemUp = true;
    bool dotted = false;       ///< one dot or more
    bool doubleDotted = false; ///< two dots
    int8_t flags = 0;          ///< flags drawn on the stem (0 when beamed)
    int8_t beamLevels = 0;     ///< beams or flags the value needs: 1 eighth, 2 sixteenth, 3 shorter
    int16_t beam = -1;         ///< its beam in the bar, -1 for none
    float stemX = 0.0f;        ///< x of the stem's line, from the chord's x
    float stemFrom = 0.0f;     ///< position where the stem leaves the far head
    float stemTo = 0.0f;       ///< position of the stem's tip (on the beam's outer edge when beamed)
    float dotX = 0.0f;         ///< left of the dots' column
    uint32_t firstHead = 0, headCount = 0;
    uint32_t firstAccidental = 0, accidentalCount = 0;
    StepBox extent;                  ///< everything drawn for it: heads, stem, flags, dots, accidentals
    int16_t lowest = 0, highest = 0; ///< positions of its outer heads

    bool operator== (const EngravedChord&) const = default;
};

/** One beam or partial beam: a level (1 the outermost) between two chords of the group, or a
    stub of one chord pointing left (-1) or right (+1). */
struct BeamSegment
{
    int8_t level = 1;
    uint32_t from = 0, to = 0; ///< chords in the bar
    int8_t stub = 0;

    bool operator== (const BeamSegment&) const = default;
};

struct EngravedBeam
{
    bool up = true;
    uint32_t firstChord = 0, lastChord = 0;
    double firstBeat = 0.0, lastBeat = 0.0;
    /** The outer edge of the primary beam at the first and the last stem. */
    float firstPosition = 0.0f, lastPosition = 0.0f;
    std::vector<BeamSegment> segments;

    /** The outer edge at a fraction of the way from the first stem to the last. */
    float positionAt (float fraction) const
    {
        return firstPosition + (lastPosition - firstPosition) * fraction;
    }
    /** The fraction of a beat, for a stem between the first and the last. */
    float fractionOf (double beat) const
    {
        return lastBeat > firstBeat ? (float) ((beat - firstBeat) / (lastBeat - firstBeat)) : 0.0f;
    }
    /** The outer edge of a level: further levels lie toward the heads. */
    float levelOffset (int level) const
    {
        return (up ? -1.0f : 1.0f) * size::beamPitch * (float) (level - 1);
    }

    bool operator== (const EngravedBeam&) const = default;
};

struct EngravedRest
{
    double beat = 0.0, length = 0.0;
    int8_t staff = trebleStaff;
    int8_t kind = RestMark::wholeBar;
    /** Steps the rest is moved up (above 0) or down from its usual place, clear of its notes. */
    int16_t shift = 0;
    /** False for a whole-bar rest, which is centred in its bar. */
    bool atBeat = true;
    /** 0 for a staff's only line; 1 the upper voice's (above the other voice's notes), 2 the
        lower voice's (below them). */
    int8_t voice = 0;

    /** Its sign's box around its x and its staff, shift included. */
    StepBox box() const;
    /** The sign's x from the beat's x, for a rest at its beat. */
    static constexpr float offset = 1.3f;

    bool operator== (const EngravedRest&) const = default;
};

struct EngravedBar
{
    int64_t index = 0;
    double start = 0.0, length = 0.0;
    std::vector<EngravedChord> chords; ///< by onset, then staff, then voice
    std::vector<EngravedHead> heads;   ///< each chord's from its lowest to its highest
    std::vector<EngravedAccidental> accidentals;
    std::vector<EngravedBeam> beams;
    std::vector<EngravedRest> rests;
    /** The bar line at the bar's start, from its x: a staff space before the first heads, and
        further left when the first notes carry accidentals (barLead). */
    float barLineX = -size::barLineToHead;
    /** The highest and lowest positions reached on each staff (the staff's own lines when
        nothing goes beyond them). */
    std::array<float, staffCount> top{ 8.0f, 8.0f, 8.0f }, bottom{ 0.0f, 0.0f, 0.0f };
    /** The most named heads a chord of each staff has: the rows its note names need. */
    std::array<int, staffCount> mostHeads{};

    const EngravedHead& head (const EngravedChord& chord, uint32_t i) const
    {
        return heads[chord.firstHead + i];
    }

    bool operator== (const EngravedBar&) const = default;
};

/** How far a bar's first chord stands from the bar line, when the signs at the bar's start
    reach `firstLeft` (0 or less) from the chord's x. */
float barLead (float firstLeft);

/** The positions of the ledger lines a chord from `lowest` to `highest` needs, from the staff
    outwards: below the bottom line, then above the top line; none inside the staff. */
std::vector<int> ledgerLinePositions (int lowest, int highest);

/** What every bar of a song shares: computed once per song. */
struct EngravingFacts
{
    double barLength = 4.0;
    int timeNumerator = 4, timeDenominator = 4;
    int keyFifths = 0;
    double longestNote = 0.0;
    bool pedal = false;
    std::vector<RestMark> rests; ///< of the three hands, by beat
    double longestRest = 0.0;
    /** The last bar rests are written in (-1 for none), and whether they were left out for
        reaching their limit (maxRestMarks). */
    int64_t lastRestBar = -1;
    bool restsCut = false;
    /** Steps per beat each bar needs by the spacing rule (ScoreSpacing.h); bars past the end
        need the narrowest beat. */
    std::vector<float> barNeeds;

    int64_t barOf (double beat) const;
    float barNeed (int64_t bar) const;

    bool operator== (const EngravingFacts&) const = default;
};

EngravingFacts gatherFacts (const Song& song);

/** Bars `first` to `last`; none when last < first. */
struct BarSpan
{
    int64_t first = 0, last = -1;
};

/** Brings facts gathered for an earlier state of the song up to date after its notes changed
    only between beats `from` and `to` (the starts and ends of every note that changed, as it
    was and as it is): the rests of the bars meeting that span, and of bars gained or lost at
    the song's end, are written again and the spacing needs taken anew. Appends to `changed`
    the bars whose engraving may differ. False when the change reaches what every bar shares
    (the pedal staff comes or goes, the song was or becomes empty, the rests reach their
    limit): the facts must then be gathered anew. Equal to gatherFacts on the changed song. */
bool updateFacts (EngravingFacts& facts, const Song& song, double from, double to,
                  std::vector<BarSpan>& changed);

/** The bar of that index (bars from 0 at beat 0; notes belong to the bar they start in). */
EngravedBar engraveBar (const Song& song, const EngravingFacts& facts, int64_t barIndex,
                        const EngravingOptions& options);

/** The beat unit within which eighths and shorter notes are beamed: a dotted quarter in 3/8,
    6/8, 9/8 and 12/8, a quarter otherwise. */
double beamUnit (int numerator, int denominator);
} // namespace mv::notation
