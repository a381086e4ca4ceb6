/*
 * Turns the notes of one bar into placed chords, accidentals, dots, stems, beams and rests, and
 * keeps the song-wide facts that each bar is engraved from. gatherFacts reads the whole song,
 * updateFacts patches the result after an edit, and engraveBar takes the facts as input. Within a
 * bar, notes are gathered into chords, beams fix the stem directions, heads and signs are placed,
 * and beams and stems get their heights before chords are measured, voices parted and rests
 * fitted. Each stage reads what the earlier ones wrote, so their order matters. Horizontal places
 * are relative to a chord's own beat, vertical ones count staff steps from the bottom line.
 */
#include "Engraving.h"

#include "BarVoices.h"
#include "Beaming.h"
#include "ScoreSpacing.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mv::notation
{
namespace
{
// Notes of one hand whose starts differ by at most this much form one chord.
constexpr double chordTolerance = 1.0 / 32.0;
// Room left between an accidental and the next sign.
constexpr float accidentalGap = 0.2f;

/** How a length is written: head, stem, flags or beams, dot. */
struct Shape
{
    bool hollow = false, hasStem = true, dotted = false, doubleDotted = false;
    int levels = 0;

    // Lengths with the same key look alike on paper, so their notes can share one chord: 1.0 and
    // 1.1 both give a plain quarter.
    int key() const
    {
        // The four flags take the low bits and the levels start at bit 4: a dotted eighth gives 2
        // + 4 + 16 = 22.
        return (hollow ? 1 : 0) | (hasStem ? 2 : 0) | (dotted ? 4 : 0) | (doubleDotted ? 8 : 0)
               | (levels << 4);
    }
};

Shape shapeOf (double length)
{
    Shape shape;
    // Lengths count quarter notes as 1. The limits lie just under 2 and 4, so a half or whole note
    // that rounding made slightly short keeps its look.
    shape.hollow = length >= 1.999;
    shape.hasStem = length < 3.999;
    // A double-dotted value (a quarter and its eighth and sixteenth: 1.75) keeps the flags of
    // its undotted value.
    for (const double twice : { 7.0, 3.5, 1.75, 0.875, 0.4375 })
        shape.doubleDotted = shape.doubleDotted || std::abs (length - twice) <= 0.001;
    // Without the division 0.875 would pass the eighth limit of 0.751 and lose its flag; divided
    // it is 0.5, one level.
    const double value = shape.doubleDotted ? length / 1.75 : length;
    // Each limit lies just above a dotted value, so 0.75, 0.375 and 0.1875 keep 1, 2 and 3 levels.
    // Anything shorter also stays at 3.
    shape.levels = value <= 0.1876 ? 3 : value <= 0.376 ? 2 : value <= 0.751 ? 1 : 0;
    for (const double dotted : { 6.0, 3.0, 1.5, 0.75, 0.375, 0.1875 })
        shape.dotted = shape.dotted || std::abs (length - dotted) <= 0.001;
    // A double-dotted shape counts as dotted too, so measureChord makes room for the first dot by
    // testing dotted alone.
    shape.dotted = shape.dotted || shape.doubleDotted;
    return shape;
}

/** Notes of one staff and voice at one onset and of one written length: a chord to be. */
struct Gathered
{
    // The start of the first piece at this onset; pieces starting slightly later take the same
    // beat.
    double beat = 0.0;
    int staff = 0;
    int voice = 0;
    Shape shape;
    // The longest of the pieces, which need only share a written shape.
    double length = 0.0;
    std::vector<BarPiece> pieces;
    // Holds the sum of the pitches until gather divides it by the number of pieces.
    double meanPitch = 0.0;
};

/** The alteration in force, per staff and step, within one bar. */
class InForce
{
public:
    /** The accidental to draw for a note written with `alteration` on that step, and what
        it puts in force. */
    std::optional<int> shown (int staff, int step, int alteration, int keyFifths)
    {
        // Shifts the step so that the lowest ones, down to -4, still get a slot.
        const int slot = step + offset;
        const bool tracked = slot >= 0 && slot < (int) steps;
        // A step outside the table borrows slot 0 just to bind the reference; the tracked checks
        // keep that entry from being read or changed.
        auto& entry = table[(size_t) staff][tracked ? (size_t) slot : 0];
        // Until an accidental is set on this staff and step, the key signature rules.
        const int current =
            tracked && entry.set ? entry.alteration : keySignatureAlteration (keyFifths, step);
        // In C major a first F sharp is shown and recorded, a second on the same step needs no
        // sign, and an F natural after it differs from the record and gets a natural.
        if (alteration == current)
            return std::nullopt;
        if (tracked)
            entry = { true, alteration };
        return alteration;
    }

private:
    static constexpr int offset = 4;
    static constexpr size_t steps = 88; // pitches 0..127 written with up to two alterations
    struct Entry
    {
        bool set = false;
        int alteration = 0;
    };
    std::array<std::array<Entry, steps>, staffCount> table{};
};

// Walks the pieces of one staff onset by onset and splits each onset by voice and written shape.
// Relies on barPieces giving them by staff and then by start.
std::vector<Gathered> gather (const Song& song, const EngravingFacts& facts, int64_t barIndex)
{
    std::vector<BarPiece> pieces;
    barPieces (song, facts, barIndex, pieces);

    std::vector<Gathered> out;
    for (size_t i = 0; i < pieces.size();)
    {
        const double onset = pieces[i].start;
        const int staff = pieces[i].staff;
        size_t j = i;
        const size_t firstOut = out.size();
        // The distance is taken from the first piece of the onset, not from the previous one, so a
        // run of slightly later starts cannot stretch the chord beyond the tolerance.
        for (; j < pieces.size() && pieces[j].staff == staff && pieces[j].start - onset <= chordTolerance;
             ++j)
        {
            const auto& piece = pieces[j];
            const auto shape = shapeOf (piece.length);
            // The search begins at firstOut, so a piece cannot join a chord of an earlier onset or
            // another staff.
            auto group = std::find_if (out.begin() + (std::ptrdiff_t) firstOut, out.end(),
                                       [&] (const Gathered& g)
                                       { return g.voice == piece.voice && g.shape.key() == shape.key(); });
            if (group == out.end())
            {
                out.push_back ({ onset, staff, piece.voice, shape, 0.0, {}, 0.0 });
                group = out.end() - 1;
            }
            group->pieces.push_back (piece);
            group->length = std::max (group->length, piece.length);
            group->meanPitch += song.notes[piece.note].pitch;
        }
        const auto groups = out.begin() + (std::ptrdiff_t) firstOut;
        for (auto g = groups; g != out.end(); ++g)
            g->meanPitch /= (double) g->pieces.size();
        // Lengths the voices did not tell apart (all but equal) still get a voice each.
        if (out.end() - groups > 1
            && std::all_of (groups, out.end(), [] (const Gathered& g) { return g.voice == 0; }))
        {
            // The group with the highest mean pitch comes first and becomes voice 1; the rest
            // become voice 2.
            std::stable_sort (groups, out.end(),
                              [] (const Gathered& a, const Gathered& b)
                              { return a.meanPitch > b.meanPitch; });
            for (auto g = groups; g != out.end(); ++g)
                g->voice = g == groups ? 1 : 2;
        }
        i = j;
    }
    // groupBeams needs the chords in onset order, and separateVoices needs an upper voice directly
    // before the lower one of its staff and beat. The order also decides which chord at a beat
    // draws an accidental first.
    std::stable_sort (out.begin(), out.end(),
                      [] (const Gathered& a, const Gathered& b)
                      {
                          if (a.beat != b.beat)
                              return a.beat < b.beat;
                          return a.staff != b.staff ? a.staff < b.staff : a.voice < b.voice;
                      });
    return out;
}

/** Heads on the side of the stem or across it: a second puts the head further from the stem's
    end on the stem's other side. */
void placeHeads (EngravedBar& bar, EngravedChord& chord)
{
    const auto first = bar.heads.begin() + chord.firstHead;
    const auto count = (int) chord.headCount;
    const bool right = chord.stemUp || !chord.hasStem;
    std::vector<bool> displaced ((size_t) count, false);
    // Starts at the head farthest from the stem's end: the lowest for a stem up or no stem, the
    // highest for a stem down.
    const int begin = right ? 0 : count - 1, end = right ? count : -1, step = right ? 1 : -1;
    int previous = -1;
    for (int k = begin; k != end; k += step)
    {
        auto& head = first[k];
        if (head.duplicate)
            continue;
        // A head next to a displaced one goes back to the normal side, so in C, D, E just the D is
        // moved. A distance of 0 counts too, which parts F and F sharp on the same step.
        if (previous >= 0 && std::abs (head.position - first[previous].position) <= 1
            && !displaced[(size_t) previous])
            displaced[(size_t) k] = true;
        previous = k;
    }
    for (int k = 0; k < count; ++k)
    {
        auto& head = first[k];
        // A duplicate sits directly after its twin and is not the first head, so k - 1 is in range
        // and already has its x.
        if (head.duplicate)
            head.x = first[k - 1].x;
        else
            head.x = displaced[(size_t) k] ? (right ? size::displacedHead : -size::displacedHead) : 0.0f;
    }
    // An upward stem stands at the right edge of the undisplaced heads, a downward one at their
    // left edge.
    chord.stemX = chord.stemUp ? size::headWidth : 0.0f;
}

/** Accidentals from the top down, each in the first column from the heads outwards where it
    meets no other; a column is as wide as its widest sign. */
void placeAccidentals (EngravedBar& bar, EngravedChord& chord)
{
    if (chord.accidentalCount == 0)
        return;
    const auto first = bar.accidentals.begin() + chord.firstAccidental;
    const auto last = first + chord.accidentalCount;
    // This reorders the bar's own entries, so afterwards the signs no longer run parallel to the
    // heads, which are sorted upwards.
    std::stable_sort (first, last, [] (const auto& a, const auto& b) { return a.position > b.position; });

    // Heads displaced to the left of a downward stem push the signs further out.
    float leftmost = 0.0f;
    for (uint32_t k = 0; k < chord.headCount; ++k)
        leftmost = std::min (leftmost, bar.head (chord, k).x);

    std::vector<int> column (chord.accidentalCount, 0);
    std::vector<float> widths;
    for (auto a = first; a != last; ++a)
    {
        const auto box = accidentalGlyphBox (a->value).movedBy (0.0f, (float) a->position);
        int c = 0;
        // Ends at the latest at a column that holds no sign yet, since nothing there can collide.
        for (;; ++c)
        {
            bool free = true;
            for (auto b = first; b != a && free; ++b)
                if (column[(size_t) (b - first)] == c)
                {
                    const auto other = accidentalGlyphBox (b->value).movedBy (0.0f, (float) b->position);
                    // Two sharps 7 steps apart can share a column: the upper one's bottom is at
                    // 4.7, above the lower one's top of 2.3 plus the gap. At 4 steps the bottom is
                    // at 1.7 and the lower sign moves out a column.
                    free = box.bottom >= other.top + accidentalGap || other.bottom >= box.top + accidentalGap;
                }
            if (free)
                break;
        }
        column[(size_t) (a - first)] = c;
        if ((int) widths.size() <= c)
            widths.resize ((size_t) c + 1, 0.0f);
        widths[(size_t) c] = std::max (widths[(size_t) c], box.right - box.left);
    }

    std::vector<float> rightEdge (widths.size());
    // Columns are laid leftwards from the heads, so widths must be complete before the first edge
    // is known.
    float edge = leftmost - accidentalGap;
    for (size_t c = 0; c < widths.size(); ++c)
    {
        rightEdge[c] = edge;
        edge -= widths[c] + accidentalGap;
    }
    // Lines up the right edges of a column's signs, so a narrow sign stands as near to the heads
    // as a wide one.
    for (auto a = first; a != last; ++a)
        a->x = rightEdge[(size_t) column[(size_t) (a - first)]] - accidentalGlyphBox (a->value).right;
}

/** One column of dots right of the heads; each dot in a space, the lower of two heads that
    want the same space taking the space below. */
void placeDots (EngravedBar& bar, EngravedChord& chord)
{
    float right = 0.0f;
    for (uint32_t k = 0; k < chord.headCount; ++k)
        right = std::max (right, bar.head (chord, k).x + size::headWidth);
    chord.dotX = right + size::dotGap;

    std::vector<int> used;
    // Goes from the top head down. With heads on 5 and 4, the upper keeps space 5, the lower wants
    // 5 as well and drops to 3.
    for (int k = (int) chord.headCount - 1; k >= 0; --k)
    {
        auto& head = bar.heads[chord.firstHead + (uint32_t) k];
        int want = onLine (head.position) ? head.position + 1 : head.position;
        while (std::find (used.begin(), used.end(), want) != used.end())
            want -= 2;
        head.dot = (int16_t) want;
        // A duplicate is met before its twin, so it leaves its space unclaimed and the twin lands
        // on the same dot.
        if (!head.duplicate)
            used.push_back (want);
    }
}

/** A stem of the usual length, longer for the flags of the shortest notes, and at least to the
    middle line for notes beyond the staff. */
void setUnbeamedStem (EngravedChord& chord)
{
    // Chords under a beam don't come here; shapeBeams sets their flags to 0 and their stems to the
    // beam.
    chord.flags = chord.hasStem && !chord.hollow ? chord.beamLevels : (int8_t) 0;
    const float length = size::stemLength + size::flagPitch * (float) std::max (0, chord.flags - 2);
    if (chord.stemUp)
    {
        chord.stemFrom = chord.lowest;
        // For notes far below the staff the usual length would end short of the middle line, so
        // the stem is drawn out to it.
        chord.stemTo = std::max ((float) chord.highest + length, (float) middleLine);
    }
    else
    {
        chord.stemFrom = chord.highest;
        chord.stemTo = std::min ((float) chord.lowest - length, (float) middleLine);
    }
}

// Needs the final stem end, so it runs after shapeBeams for beamed chords. The extent it stores is
// what separateVoices, placeRests and measureBar keep clear of.
void measureChord (const Song& song, const EngravedBar& bar, EngravedChord& chord)
{
    // Starts with an undisplaced head's width and one step beyond the extreme heads; each part
    // after this can only widen it.
    StepBox box{ 0.0f, size::headWidth, (float) chord.lowest - 1.0f, (float) chord.highest + 1.0f };
    for (uint32_t k = 0; k < chord.headCount; ++k)
    {
        const auto head = bar.head (chord, k).box();
        box.left = std::min (box.left, head.left);
        box.right = std::max (box.right, head.right);
        if (chord.dotted)
        {
            box.top = std::max (box.top, bar.head (chord, k).dot + size::dotSize / 2.0f);
            box.bottom = std::min (box.bottom, bar.head (chord, k).dot - size::dotSize / 2.0f);
        }
    }
    for (uint32_t k = 0; k < chord.accidentalCount; ++k)
    {
        const auto a = bar.accidentals[chord.firstAccidental + k].box();
        box.left = std::min (box.left, a.left);
        box.top = std::max (box.top, a.top);
        box.bottom = std::min (box.bottom, a.bottom);
    }
    // The dot column lies right of the heads, so it widens the box on that side; a second dot adds
    // one dotPitch.
    if (chord.dotted)
        box.right =
            std::max (box.right, chord.dotX + size::dotSize + (chord.doubleDotted ? size::dotPitch : 0.0f));
    // A tie curves away from the stem, beside its head.
    for (uint32_t k = 0; k < chord.headCount; ++k)
    {
        const auto& head = bar.head (chord, k);
        if (!head.tiesOut && !head.tiedIn)
            continue;
        if (chord.stemUp)
            box.bottom = std::min (box.bottom, (float) head.position - size::tieReach);
        else
            box.top = std::max (box.top, (float) head.position + size::tieReach);
    }
    // An organ foot mark sits above its note for the right foot, below it for the left.
    for (uint32_t k = 0; k < chord.headCount; ++k)
    {
        const auto& head = bar.head (chord, k);
        const int foot = song.notes[head.note].foot;
        if (foot == 1 || foot == 2)
            box.top = std::max (box.top, (float) head.position + 3.8f);
        else if (foot == 3 || foot == 4)
            box.bottom = std::min (box.bottom, (float) head.position - 3.8f);
    }
    if (chord.hasStem)
    {
        // The stem's other end is at a head and already inside the box, so its free end is enough.
        box.top = std::max (box.top, chord.stemTo);
        box.bottom = std::min (box.bottom, chord.stemTo);
        if (chord.flags > 0)
            box.right = std::max (box.right, chord.stemX + size::flagReach);
    }
    chord.extent = box;
}

/** Two voices of a staff at one onset whose heads would touch: the lower voice steps aside. */
void separateVoices (EngravedBar& bar)
{
    for (size_t i = 0; i + 1 < bar.chords.size(); ++i)
    {
        // Compares neighbours alone, which works because gather sorts by beat, staff and voice.
        const auto& upper = bar.chords[i];
        auto& lower = bar.chords[i + 1];
        if (upper.voice != 1 || lower.voice != 2 || lower.staff != upper.staff || lower.beat != upper.beat)
            continue;
        // A lower voice at least 2 steps under the upper one stays in place: with the upper
        // voice's lowest head on 5, a head on 3 stays, one on 4 moves aside.
        if (lower.highest < upper.lowest - 1)
            continue;
        // Puts the lower chord's left edge, accidentals included, 0.3 to the right of everything
        // the upper chord covers.
        const float shift = upper.extent.right - lower.extent.left + 0.3f;
        for (uint32_t k = 0; k < lower.headCount; ++k)
            bar.heads[lower.firstHead + k].x += shift;
        for (uint32_t k = 0; k < lower.accidentalCount; ++k)
            bar.accidentals[lower.firstAccidental + k].x += shift;
        lower.stemX += shift;
        lower.dotX += shift;
        // The chord was measured before the move, so its extent has to follow its heads, signs,
        // stem and dots.
        lower.extent = lower.extent.movedBy (shift, 0.0f);
    }
}

// Boxes around a rest's own beat, with heights in steps from the bottom line. The whole-bar rest
// hangs from the line at 6 and the half rest sits on the middle line at 4.
StepBox restBox (int kind)
{
    switch (kind)
    {
        case RestMark::wholeBar:
            return { -1.3f, 1.3f, 5.0f, 6.0f };
        case RestMark::half:
            return { -1.3f, 1.3f, 4.0f, 5.0f };
        case RestMark::quarter:
            return { -1.3f, 1.0f, 0.8f, 7.2f };
        case RestMark::eighth:
            return { -1.2f, 1.0f, 1.6f, 5.8f };
        default:
            return { -1.6f, 1.0f, 0.6f, 5.8f };
    }
}

/** A rest at its beat moves up or down by whole spaces until it meets none of its staff's
    chords, laid out at the narrowest spacing the bar gets. */
void placeRests (EngravedBar& bar, const EngravingFacts& facts)
{
    // A binary search, so facts.rests must be sorted by beat. It starts early by the longest rest,
    // and the barOf check below drops those of earlier bars.
    const auto from = std::lower_bound (facts.rests.begin(), facts.rests.end(), bar.start - facts.longestRest,
                                        [] (const RestMark& r, double beat) { return r.beat < beat; });
    // With the narrowest spacing, a wider one later only moves chords at other beats further from
    // the rest.
    const float scale = facts.barNeed (bar.index);
    for (auto rest = from; rest != facts.rests.end() && rest->beat < bar.start + bar.length - 1e-9; ++rest)
    {
        if (facts.barOf (rest->beat) != bar.index)
            continue;
        EngravedRest engraved;
        engraved.beat = rest->beat;
        engraved.length = rest->length;
        engraved.staff = (int8_t) staffOfHand (rest->hand);
        engraved.kind = (int8_t) rest->kind;
        engraved.atBeat = rest->kind != RestMark::wholeBar;

        engraved.voice = (int8_t) rest->voice;

        if (engraved.voice != 0)
        {
            // A voice's rest stands above (upper voice) or below (lower voice) the other
            // voice's notes sounding meanwhile, and never further in than its usual place.
            const bool up = engraved.voice == 1;
            const auto box = restBox (rest->kind);
            float shift = 0.0f;
            // Looks at chords that overlap the rest in time; the 1e-9 leaves out a chord that ends
            // just as the rest begins or starts just as it ends. Starting from 0, the shift can
            // only grow outwards.
            for (const auto& chord : bar.chords)
                if (chord.staff == engraved.staff && chord.voice != engraved.voice
                    && chord.beat < rest->beat + rest->length - 1e-9
                    && chord.beat + chord.length > rest->beat + 1e-9)
                    shift = up ? std::max (shift, chord.extent.top + 0.5f - box.bottom)
                               : std::min (shift, chord.extent.bottom - 0.5f - box.top);
            // Rounds outwards to whole spaces of 2 steps, so the rest keeps its relation to the
            // lines: 3.1 becomes 4 and -3.1 becomes -4.
            engraved.shift = (int16_t) (2.0f * (up ? std::ceil (shift / 2.0f) : std::floor (shift / 2.0f)));
        }
        else if (engraved.atBeat)
        {
            const float x = (float) (rest->beat - bar.start) * scale + EngravedRest::offset;
            const auto box = restBox (rest->kind).movedBy (x, 0.0f);
            std::vector<StepBox> near;
            for (const auto& chord : bar.chords)
            {
                const auto extent = chord.extent.movedBy ((float) (chord.beat - bar.start) * scale, 0.0f);
                // Chords that overlap the rest sideways count as obstacles, with 0.3 steps of air
                // above and below.
                if (chord.staff == engraved.staff && extent.left < box.right && box.left < extent.right)
                    near.push_back ({ extent.left, extent.right, extent.bottom - 0.3f, extent.top + 0.3f });
            }
            // Tries the nearest places first, up before down. If all nine are blocked, the shift
            // keeps its initial value.
            for (const int shift : { 0, 2, -2, 4, -4, 6, -6, 8, -8 })
            {
                const auto moved = box.movedBy (0.0f, (float) shift);
                if (std::none_of (near.begin(), near.end(),
                                  [&] (const StepBox& b) { return b.intersects (moved); }))
                {
                    engraved.shift = (int16_t) shift;
                    break;
                }
            }
        }
        bar.rests.push_back (engraved);
    }
}

// Runs last, because it needs the extents after the voices are parted and the rests after they are
// shifted.
void measureBar (EngravedBar& bar)
{
    float firstLeft = 0.0f;
    for (const auto& chord : bar.chords)
    {
        const auto s = (size_t) chord.staff;
        bar.top[s] = std::max (bar.top[s], chord.extent.top);
        bar.bottom[s] = std::min (bar.bottom[s], chord.extent.bottom);
        int heads = 0;
        for (uint32_t k = 0; k < chord.headCount; ++k)
            heads += bar.head (chord, k).named() ? 1 : 0;
        bar.mostHeads[s] = std::max (bar.mostHeads[s], heads);
        // Chords at the start of the bar are the ones that can push the bar line away; signs of
        // later chords don't count here.
        if (chord.beat - bar.start <= chordTolerance)
            firstLeft = std::min (firstLeft, chord.extent.left);
    }
    for (const auto& rest : bar.rests)
    {
        const auto box = rest.box();
        const auto s = (size_t) rest.staff;
        bar.top[s] = std::max (bar.top[s], box.top);
        bar.bottom[s] = std::min (bar.bottom[s], box.bottom);
    }
    bar.barLineX = -barLead (firstLeft);
}
} // namespace

//==============================================================================
StepBox accidentalGlyphBox (int alteration)
{
    // Heights are relative to the head's step. A flat reaches further up than down, and values
    // beyond two alterations use the box of the double sign.
    if (alteration <= -2)
        return { -3.6f, -0.3f, -1.2f, 3.2f };
    if (alteration == -1)
        return { -2.1f, -0.3f, -1.2f, 3.2f };
    if (alteration == 0)
        return { -2.0f, -0.6f, -1.9f, 1.9f };
    if (alteration >= 2)
        return { -2.2f, -0.2f, -1.0f, 1.0f };
    return { -2.4f, -0.2f, -2.3f, 2.3f };
}

// firstLeft is 0 or negative, so subtracting it adds the width of whatever stands left of the
// first head.
float barLead (float firstLeft) { return std::max (size::barLineToHead, size::barLineToSign - firstLeft); }

std::vector<int> ledgerLinePositions (int lowest, int highest)
{
    std::vector<int> lines;
    // A lowest head on -5 gets lines at -2 and -4; a head on -1 hangs under the staff and needs
    // none.
    for (int line = -2; line >= lowest; line -= 2)
        lines.push_back (line);
    for (int line = topLine + 2; line <= highest; line += 2)
        lines.push_back (line);
    return lines;
}

// Includes the vertical shift but not the beat; the caller adds the horizontal place.
StepBox EngravedRest::box() const { return restBox (kind).movedBy (0.0f, (float) shift); }

// The addend stops a beat that rounding left just under a bar line from falling into the bar
// before.
int64_t EngravingFacts::barOf (double beat) const { return (int64_t) std::floor (beat / barLength + 1e-6); }

float EngravingFacts::barNeed (int64_t bar) const
{
    // Bars without a computed need, such as those beyond the end of the list, take the narrowest
    // spacing.
    return bar >= 0 && bar < (int64_t) barNeeds.size() ? barNeeds[(size_t) bar] : size::narrowestBeat;
}

// The order of the steps matters: the rests need the bar length, longest note and pedal flag, and
// the spacing needs are computed from the facts filled in before them.
EngravingFacts gatherFacts (const Song& song)
{
    EngravingFacts facts;
    const double bar = song.beatsPerBar();
    // The lower bound keeps barOf from dividing by zero or a tiny length; a length that is not
    // finite becomes 4 beats.
    facts.barLength = std::isfinite (bar) ? std::max (bar, 0.125) : 4.0;
    facts.timeNumerator = song.timeSignatureNumerator();
    facts.timeDenominator = song.timeSignatureDenominator();
    facts.keyFifths = song.keyFifths;
    for (const auto& note : song.notes)
    {
        facts.longestNote = std::max (facts.longestNote, note.length);
        facts.pedal = facts.pedal || note.hand == 2;
    }
    facts.lastRestBar = lastRestBar (song, facts);
    // When the rests exceed the limit, all of them are dropped, so the song shows none instead of
    // losing them partway through.
    facts.restsCut = !appendStaffRests (song, facts, 0, facts.lastRestBar, facts.rests);
    if (facts.restsCut)
        facts.rests.clear();
    for (const auto& rest : facts.rests)
        facts.longestRest = std::max (facts.longestRest, rest.length);
    facts.barNeeds = barSpacingNeeds (song, facts);
    return facts;
}

// Brings the facts up to date after a change between beats from and to, and adds the bars to
// engrave again to changed. False means the facts have to be gathered anew: longestNote and
// lastRestBar may by then already hold new values.
bool updateFacts (EngravingFacts& facts, const Song& song, double from, double to,
                  std::vector<BarSpan>& changed)
{
    if (!std::isfinite (from) || !std::isfinite (to) || song.notes.empty() || facts.lastRestBar < 0
        || facts.restsCut)
        return false;

    // Taken from all notes again, because the edit may have shortened or removed the longest or
    // last one.
    double longest = 0.0, end = 0.0;
    bool pedal = false;
    for (const auto& note : song.notes)
    {
        longest = std::max (longest, note.length);
        end = std::max (end, note.start + note.length);
        pedal = pedal || note.hand == 2;
    }
    // Gaining or losing the last pedal note changes the pedal staff's rests in the whole song, not
    // just near the edit.
    if (pedal != facts.pedal)
        return false;

    // The rests are written bar by bar from the notes of each bar (and those tied into it), so
    // only the bars the change meets, and those gained or lost at the end, are written again.
    const auto lastBefore = facts.lastRestBar;
    facts.longestNote = longest;
    const auto lastNow = lastRestBar (song, facts);
    if (lastNow < 0)
        return false;
    facts.lastRestBar = lastNow;
    BarSpan span{ std::max<int64_t> (facts.barOf (from), 0), facts.barOf (to) };
    // If the last bar moves from 10 to 7 after an edit in bar 3, the span becomes 3 to 10: rests
    // are written for 3 to 7, while the old ones are removed up to 10.
    if (lastNow != lastBefore)
    {
        span.first = std::min (span.first, std::min (lastNow, lastBefore));
        span.last = std::max (span.last, std::max (lastNow, lastBefore));
    }
    span.last = std::min (span.last, std::max (lastNow, lastBefore));

    std::vector<RestMark> written;
    if (span.first <= span.last)
    {
        // The new rests go into a separate list first, so the stored ones are untouched if the
        // limit is hit.
        if (!appendStaffRests (song, facts, span.first, std::min (span.last, lastNow), written))
            return false;
        const auto barOfRest = [&facts] (const RestMark& rest) { return facts.barOf (rest.beat); };
        // Works because the rests are sorted by beat, so their bar numbers do not decrease.
        const auto begin =
            std::partition_point (facts.rests.begin(), facts.rests.end(),
                                  [&] (const RestMark& r) { return barOfRest (r) < span.first; });
        const auto end = std::partition_point (
            begin, facts.rests.end(), [&] (const RestMark& r) { return barOfRest (r) <= span.last; });
        // Applies the same limit to the merged list as a full gathering does, before anything is
        // erased.
        if (facts.rests.size() - (size_t) (end - begin) + written.size() > maxRestMarks)
            return false;
        const auto at = facts.rests.erase (begin, end);
        // The new rests go in exactly where the old ones of these bars were, which keeps the whole
        // list sorted.
        facts.rests.insert (at, written.begin(), written.end());
        changed.push_back (span);
    }
    facts.longestRest = 0.0;
    for (const auto& rest : facts.rests)
        facts.longestRest = std::max (facts.longestRest, rest.length);

    // A bar's need counts the gap to the next onset: the bars around the change whose onsets
    // may have moved are taken anew (all of them when the song's length in bars changed), and
    // every bar whose need moved is engraved again (its rests are scaled by it).
    const auto needed = (size_t) std::min<int64_t> (std::max<int64_t> (facts.barOf (end) + 1, 1), 1 << 22);
    // With the same number of bars the old needs still match by index, so a range widened to the
    // whole bars of the span is enough.
    if (needed == facts.barNeeds.size())
        return updateBarSpacingNeeds (song, facts, std::min (from, (double) span.first * facts.barLength),
                                      std::max (to, (double) (span.last + 1) * facts.barLength),
                                      facts.barNeeds, changed);
    auto needs = barSpacingNeeds (song, facts);
    const auto common = std::min (needs.size(), facts.barNeeds.size());
    // A bar found in just one of the two lists was gained or lost and counts as changed.
    for (size_t bar = 0; bar < std::max (needs.size(), facts.barNeeds.size()); ++bar)
    {
        if (bar < common && needs[bar] == facts.barNeeds[bar])
            continue;
        // Lengthens the last span when this bar directly follows it: 3 to 5 becomes 3 to 6 for bar
        // 6. A bar already inside an earlier span may be listed a second time.
        if (!changed.empty() && changed.back().last + 1 == (int64_t) bar)
            ++changed.back().last;
        else
            changed.push_back ({ (int64_t) bar, (int64_t) bar });
    }
    facts.barNeeds = std::move (needs);
    return true;
}

// The stretch of quarter beats that one beam may cover: in 6/8 a dotted quarter, so two groups a
// bar; over 16, three sixteenths; otherwise a quarter.
double beamUnit (int numerator, int denominator)
{
    if (numerator >= 3 && numerator % 3 == 0 && denominator == 8)
        return 1.5;
    if (numerator >= 3 && numerator % 3 == 0 && denominator == 16)
        return 0.75;
    return 1.0;
}

// Builds one bar from scratch out of the song and the facts, which must describe the song as it is
// now.
EngravedBar engraveBar (const Song& song, const EngravingFacts& facts, int64_t barIndex,
                        const EngravingOptions& options)
{
    EngravedBar bar;
    bar.index = barIndex;
    bar.length = facts.barLength;
    bar.start = (double) barIndex * facts.barLength;

    // A new table for each bar, so accidentals lose their force at the bar line.
    InForce inForce;
    // Chords come in beat order, which lets an accidental hold for the chords after it.
    for (auto& gathered : gather (song, facts, barIndex))
    {
        EngravedChord chord;
        chord.beat = gathered.beat;
        chord.length = gathered.length;
        chord.staff = (int8_t) gathered.staff;
        chord.voice = (int8_t) gathered.voice;
        chord.hollow = gathered.shape.hollow;
        chord.hasStem = gathered.shape.hasStem;
        chord.dotted = gathered.shape.dotted;
        chord.doubleDotted = gathered.shape.doubleDotted;
        chord.beamLevels = (int8_t) gathered.shape.levels;
        // Heads and accidentals are appended chord by chord, so a chord refers to its own by first
        // index and count.
        chord.firstHead = (uint32_t) bar.heads.size();
        chord.firstAccidental = (uint32_t) bar.accidentals.size();

        for (const auto& piece : gathered.pieces)
        {
            const auto& note = song.notes[piece.note];
            const int alteration = noteAlteration (note, facts.keyFifths, options.writing);
            EngravedHead head;
            head.note = piece.note;
            head.tiedIn = piece.tiedIn;
            head.tiesOut = piece.tiesOut;
            head.alteration = (int8_t) alteration;
            head.position = (int16_t) (stepNumber (note.pitch, alteration) - bottomLineStep (gathered.staff));
            bar.heads.push_back (head);
        }
        const auto heads = bar.heads.begin() + chord.firstHead;
        // Sorted upwards, so the first and last heads give the chord's range and equal notes end
        // up side by side.
        std::stable_sort (heads, bar.heads.end(),
                          [] (const EngravedHead& a, const EngravedHead& b) {
                              return a.position != b.position ? a.position < b.position
                                                              : a.alteration < b.alteration;
                          });
        chord.headCount = (uint32_t) (bar.heads.end() - heads);
        // Two notes written on the same step with the same alteration share one head; the later
        // one is marked and takes its place and dot from its twin.
        for (auto h = heads + 1; h < bar.heads.end(); ++h)
            h->duplicate = h->position == (h - 1)->position && h->alteration == (h - 1)->alteration;
        chord.lowest = heads->position;
        chord.highest = (bar.heads.end() - 1)->position;

        for (auto h = heads; h != bar.heads.end(); ++h)
        {
            // A tied note carries its accidental over the bar line.
            if (h->duplicate || h->tiedIn)
                continue;
            const int step = h->position + bottomLineStep (gathered.staff);
            std::optional<int> shown;
            // With the key signature, the sign depends on what came before in the bar; without it,
            // each altered note carries its own sign and naturals get none.
            if (options.byKeySignature)
                shown = inForce.shown (gathered.staff, step, h->alteration, facts.keyFifths);
            else if (h->alteration != 0)
                shown = h->alteration;
            if (shown)
                bar.accidentals.push_back ({ (int8_t) *shown, h->position, 0.0f });
        }
        chord.accidentalCount = (uint32_t) bar.accidentals.size() - chord.firstAccidental;

        // Alone, a chord's stem goes the way that keeps its farther extreme head nearer the
        // middle line; a voice keeps its own direction.
        const int below = middleLine - chord.lowest, above = chord.highest - middleLine;
        // At equal distance the stem goes down. groupBeams may still turn it to suit the whole
        // group.
        chord.stemUp = chord.voice == 1 || (chord.voice == 0 && below > above);
        bar.chords.push_back (chord);
    }

    // Has to come before placeHeads, which picks the side of displaced heads by the stem's
    // direction.
    groupBeams (bar, facts);
    for (auto& chord : bar.chords)
    {
        // Heads first: the signs start left of the leftmost head and the dots right of the
        // rightmost.
        placeHeads (bar, chord);
        placeAccidentals (bar, chord);
        placeDots (bar, chord);
        // A negative index means no beam took the chord, so it gets a stem of its own and its
        // flags.
        if (chord.beam < 0)
            setUnbeamedStem (chord);
    }
    shapeBeams (bar);
    for (auto& chord : bar.chords)
        measureChord (song, bar, chord);
    // Needs the measured extents, and must move the lower voice before the rests look for free
    // places.
    separateVoices (bar);
    placeRests (bar, facts);
    measureBar (bar);
    return bar;
}
} // namespace mv::notation
