// The content of the visible passage of the staff score, painted from the engraving: rests,
// chords with their stems, beams, dots, accidentals, names and foot marks, and the room the
// passage needs of the page.
#include "ScoreView.h"
#include "text/ScriptText.h"

#include "ColourContrast.h"
#include "i18n/NoteNames.h"
#include "look/Theme.h"
#include "notation/ScoreSpacing.h"

#include <algorithm>
#include <cmath>

namespace mv
{
using staffpaint::roundStroke;

namespace
{
// Notes that started this long before the window are no longer looked for: their duration bar
// may reach into view, but never their head.
constexpr double longestLookBack = 64.0;

/** Which state's colour a chord's stem and beams take when its notes differ. */
int statePriority (int state)
{
    // Ranks the states so that one colour can stand for a whole chord: a chord holding a hit note
    // (2) and a missed one (3) takes the missed colour, and an expected note outranks both. Notes
    // in any other state rank 0.
    switch (state)
    {
        case Lesson::expected:
            return 4;
        case Lesson::missed:
            return 3;
        case Lesson::hit:
            return 2;
        case Lesson::playedByProgram:
            return 1;
        default:
            return 0;
    }
}

/** An organ foot mark's line, to be stroked with footMarkStroke. */
void addFootMark (juce::Path& path, int foot, float x, float y, float step)
{
    // l is half the mark's width and m its centre, 1.2 steps right of the head's x. Right foot
    // marks (1 and 2) go 2.7 steps above the note, left foot marks (3 and 4) the same distance
    // below.
    const float l = 0.85f * step, m = x + 1.2f * step;
    const float n = foot <= 2 ? y - 2.7f * step : y + 2.7f * step;
    // Toes are an upright caret. Heels are the lower half of a circle: JUCE measures arc angles
    // clockwise from twelve o'clock, so a half pi to one and a half pi runs from the right through
    // the bottom to the left.
    if (foot == 1 || foot == 3)
    {
        path.startNewSubPath (m - l, n + 0.7f * l);
        path.lineTo (m, n - 0.7f * l);
        path.lineTo (m + l, n + 0.7f * l);
    }
    else
        path.addCentredArc (m, n - 0.15f * l, l, l, 0.0f, juce::MathConstants<float>::halfPi,
                            1.5f * juce::MathConstants<float>::pi, true);
}

juce::PathStrokeType footMarkStroke (float step)
{
    // The same l as in addFootMark; change both together or the line's weight no longer fits the
    // mark's size. The 1.5 pixel floor takes over when the step is below about 5.2 pixels.
    const float l = 0.85f * step;
    return roundStroke (std::max (0.34f * l, 1.5f));
}
} // namespace

// Ties beats to pixels for the staffpaint calls: the play position lies at nowX, and a beat
// further on lies pixelsPerBeat to the right. No batch is set here; drawNotes adds its own, while
// drawRests uses the frame as it is.
staffpaint::Frame ScoreView::frameOf (const Layout& layout) const
{
    staffpaint::Frame frame;
    frame.step = layout.step;
    frame.bottoms = { layout.trebleBottom, layout.bassBottom, layout.pedalBottom };
    frame.originBeat = lesson->position;
    frame.originX = layout.nowX;
    frame.pixelsPerBeat = layout.pixelsPerBeat;
    return frame;
}

// Works in three stages whose order matters: the state picks a fill, the override may replace it,
// and the edge is derived from whatever fill results. The index must be valid in the song's notes,
// as it is not checked.
ScoreView::Colours ScoreView::coloursOf (size_t index) const
{
    const auto& song = lesson->song;
    const auto& note = song.notes[index];
    Colours c;
    c.state = lesson->noteState ((unsigned) index);
    // Looked up only in the branches that need it: expected notes, and pending notes when the
    // option to colour them is on.
    const auto paletteColour = [&]
    {
        return keycolours::colourFor (*palette, note.pitch, note.hand, note.finger,
                                      keycolours::keyContextFor (song.keyFifths, false));
    };
    bool pendingInColour = false;
    switch (c.state)
    {
        case Lesson::expected:
            c.fill = paletteColour();
            c.highlighted = true;
            break;
        case Lesson::hit:
            c.fill = theme::success;
            break;
        case Lesson::missed:
            c.fill = theme::danger;
            break;
        case Lesson::playedByProgram:
            c.fill = theme::mutedOnDark;
            break;
        default:
            // Remembered past the switch because a pending note in a palette colour needs the
            // contrast treatment of the edge below, while one in plain ink does not.
            pendingInColour = scoreOptions.colourNotes;
            c.fill = pendingInColour ? paletteColour() : theme::ink;
            break;
    }
    // Expected notes are exempt, so the notes to play now keep their palette colour whatever the
    // override would return. An empty result leaves the state's colour.
    if (c.state != Lesson::expected && noteColourOverride)
        if (const auto replaced = noteColourOverride (index))
            c.fill = *replaced;
    // Palette colours can be too pale to read on paper, so the edge, which also colours stems,
    // signs and names, is adjusted to a contrast of 3.0. For other notes the edge is simply the
    // fill.
    c.edge =
        c.highlighted || pendingInColour ? keycolours::ensureContrast (theme::paper, c.fill, 3.0) : c.fill;
    return c;
}

//==============================================================================
scorenotation::Room ScoreView::roomAround (const Layout& base) const
{
    // Gathers maxima over the passage: the distances beyond each staff, the rows of names and the
    // rows of labels. These only grow from the first pass to the second; stepsPerBeat is measured
    // afresh in each.
    scorenotation::Room room;
    room.topReserve = topReserve;
    room.nameRowLeast = scorenotation::nameRowLeast;
    room.namesAbove = scoreOptions.namesPlace == 1;
    const bool names = showNoteNames || palette->showNoteNames;
    auto& engraved = engravingNow();
    const double position = lesson->position;
    const auto width = (float) getWidth();

    // The passage in view at the base layout, and half a view beyond it: the page is ready
    // before the music arrives. A page that comes out with a smaller step shows more beats, so
    // the room is measured once more over that wider passage.
    auto layout = base;
    for (int pass = 0; pass < 2; ++pass)
    {
        const double first = layout.firstBeat (position);
        const double last = layout.lastBeat (position, width);
        // With the position at beat 10 and the right edge at beat 18, the search runs to beat 22,
        // half the distance from position to edge further on.
        const double ahead = last + (last - position) * 0.5;
        room.stepsPerBeat = notation::neededStepsPerBeat (engraved.facts(), first, ahead);
        for (const auto* bar : engraved.span (first, ahead))
        {
            // Counts the name rows needed at one onset on one staff. Two consecutive chords there
            // with 2 and 3 named heads need 5 rows, since drawNames stacks the second chord's
            // names after the first's.
            int sameOnset = 0;
            for (size_t c = 0; c < bar->chords.size(); ++c)
            {
                const auto& chord = bar->chords[c];
                // Only the chord just before is compared, so chords sharing a beat and staff must
                // be neighbours in the bar for their names to be stacked.
                const bool follows =
                    c > 0 && bar->chords[c - 1].beat == chord.beat && bar->chords[c - 1].staff == chord.staff;
                sameOnset = follows ? sameOnset : 0;
                int heads = 0;
                for (uint32_t k = 0; k < chord.headCount; ++k)
                    heads += bar->head (chord, k).named() ? 1 : 0;
                // Added before the range test below, so the running count does not depend on
                // whether a chord lies in the measured passage.
                sameOnset += heads;
                if (chord.beat < first || chord.beat > ahead)
                    continue;
                const auto s = (size_t) chord.staff;
                // Extents are in steps from the staff's bottom line, upwards positive. Reaching
                // down to -3 therefore asks for 3 steps below, and a chord that stays inside the
                // staff gives values that leave the maxima alone.
                room.above[s] = std::max (room.above[s], chord.extent.top - (float) notation::topLine);
                room.below[s] = std::max (room.below[s], -chord.extent.bottom);
                if (names)
                    room.nameRows[s] = std::max (room.nameRows[s], sameOnset);
            }
            for (const auto& rest : bar->rests)
                if (rest.beat >= first && rest.beat <= ahead)
                {
                    const auto box = rest.box();
                    const auto s = (size_t) rest.staff;
                    room.above[s] = std::max (room.above[s], box.top - (float) notation::topLine);
                    room.below[s] = std::max (room.below[s], -box.bottom);
                }
        }

        const float step = layout.step;
        // Rows depend on how close labels come to each other, so they are placed at the beat width
        // this room leads to, at least 9 steps, rather than at the base layout's. Labels are
        // measured up to the view's edge only, without the extra half view.
        placeLabels (measuredLabels, step, std::max (9.0f, room.stepsPerBeat) * step, first, last);
        // Rows count from zero, so a label in row 2 needs three rows.
        for (const auto& label : measuredLabels)
            room.labelRows = std::max (room.labelRows, label.row + 1);

        const auto wider =
            scorenotation::computeLayout (width, (float) getHeight(), base.pedalStaff, lesson->song.keyFifths,
                                          scoreOptions.accidentals, room);
        // If the resulting page shows no beats outside the passage just measured, the room already
        // covers it and the second pass is spared. The small tolerance keeps rounding from forcing
        // that pass.
        if (wider.firstBeat (position) >= first - 1e-6 && wider.lastBeat (position, width) <= last + 1e-6)
            break;
        layout = wider;
    }
    return room;
}

//==============================================================================
void ScoreView::drawRests (juce::Graphics& g, const Layout& layout, double first, double last)
{
    auto& engraved = engravingNow();
    const auto frame = frameOf (layout);
    // A rest that began before the view may still reach into it, so the search starts earlier by
    // the longest rest of the song, capped at 64 beats. With the view starting at beat 20 and a
    // longest rest of 4, it starts at 16.
    const double from = first - std::min (engraved.facts().longestRest, longestLookBack);
    for (const auto* bar : engraved.span (from, last))
        for (const auto& rest : bar->rests)
        {
            // The span is wider than the view on the left, so each rest is tested again with its
            // own length.
            if (rest.beat > last || rest.beat + rest.length < first)
                continue;
            // A rest that would cover a crossing hand's notes is left out.
            if (staffpaint::restMeetsOtherNotes (frame, *bar, rest))
                continue;
            // Outside listen mode, rests of a hand that the lesson's hand selection does not match
            // are greyed. In listen mode none are.
            const bool faded =
                lesson->mode != Lesson::listenMode && !Lesson::handMatches (lesson->hands, rest.staff);
            // Must come before paintRest, which is given no colour of its own.
            g.setColour (faded ? theme::mutedOnDark : theme::ink.withAlpha (0.85f));
            staffpaint::paintRest (g, frame, *bar, rest);
            if (record != nullptr)
                record->rests.push_back (staffpaint::restBounds (frame, *bar, rest));
        }
}

void ScoreView::drawNotes (juce::Graphics& g, const Layout& layout, double first, double last)
{
    // Goes bar by bar: colours for each chord first, then its bars, heads, stem, signs and names,
    // then the bar's beams. Since the shapes are gathered in noteShapes, leaving before the final
    // draw would lose them.
    auto& engraved = engravingNow();
    const auto& song = lesson->song;
    // Every head, bar, sign and name is gathered and drawn in a few shapes at the end: drawn
    // one by one, each cost the renderer an edge table as tall as the view and allocations.
    auto frame = frameOf (layout);
    frame.batch = &noteShapes;
    noteShapes.gatherGlyphs (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f);
    // Kept across bars, one counter for each staff; its lowest bit gives successive chords of a
    // staff the values 0, 1, 0, 1 for their duration bars.
    std::array<int, notation::staffCount> chordsOnStaff{};
    const float step = layout.step;
    const bool needsCross = keycolours::needsWrongNoteCross (*palette);
    const bool names = showNoteNames || palette->showNoteNames;

    const double from = first - std::min (engraved.facts().longestNote, longestLookBack);
    for (const auto* bar : engraved.span (from, last))
    {
        // Both lists are indexed like the bar's own chords and heads, so they are sized anew for
        // each bar. paintBeam and drawNames read them by those indices.
        chordColours.assign (bar->chords.size(), theme::ink);
        headColours.assign (bar->heads.size(), theme::ink);
        int rowOffset = 0;
        for (size_t c = 0; c < bar->chords.size(); ++c)
        {
            const auto& chord = bar->chords[c];
            const bool follows =
                c > 0 && bar->chords[c - 1].beat == chord.beat && bar->chords[c - 1].staff == chord.staff;
            // The first name row for this chord: zero at a new onset or staff, otherwise the
            // number of named heads in the chords just before it at the same onset.
            rowOffset = follows ? rowOffset : 0;

            // Each head in its note's state; the stem, beams and signs in the colour of the
            // state that matters most among them.
            Colours lead;
            // Starts below the lowest priority, 0, so the first head is taken as lead even when it
            // is merely pending.
            int leadPriority = -1;
            // Chords of up to 16 heads, the usual case, need no heap allocation. The vector is
            // declared beside the array because looks may point into it until the end of this
            // chord.
            std::array<Colours, 16> few;
            std::vector<Colours> many;
            auto* looks =
                chord.headCount <= few.size() ? few.data() : (many.resize (chord.headCount), many.data());
            for (uint32_t k = 0; k < chord.headCount; ++k)
            {
                // Done before the view test below: a chord out of view can still be the end of a
                // beam that is in view, and the beam reads its colour.
                looks[k] = coloursOf (bar->head (chord, k).note);
                headColours[chord.firstHead + k] = looks[k].edge;
                // Strictly greater, so among heads of equal priority the first one leads. For
                // states hit, missed, missed the lead is the second head.
                if (statePriority (looks[k].state) > leadPriority)
                {
                    leadPriority = statePriority (looks[k].state);
                    lead = looks[k];
                }
            }
            chordColours[c] = lead.edge;

            int heads = 0;
            for (uint32_t k = 0; k < chord.headCount; ++k)
                heads += bar->head (chord, k).named() ? 1 : 0;
            const int alternate = chordsOnStaff[(size_t) chord.staff]++ & 1;
            // Length counts here as well as onset: a chord that began before the view stays while
            // its length reaches into it.
            const bool inView = chord.beat <= last && chord.beat + chord.length >= first;
            if (!inView)
            {
                // A skipped chord still takes up its name rows, so a later chord at the same onset
                // keeps the row it would have had.
                rowOffset += heads;
                continue;
            }

            const float x = frame.xOf (chord.beat);
            for (uint32_t k = 0; k < chord.headCount; ++k)
            {
                const auto& head = bar->head (chord, k);
                const auto& note = song.notes[head.note];
                if (head.tiedIn)
                    continue; // its bar runs from where the note started
                // Drawn from the note's full length, not the engraved chord's: 2 beats at 40
                // pixels a beat make a bar of 80 pixels. This is why tied-in heads are passed over
                // above, or the bar would be repeated further right.
                staffpaint::paintDurationBar (g, frame, x, chord, head,
                                              (float) note.length * layout.pixelsPerBeat, looks[k].fill,
                                              alternate);
            }
            staffpaint::paintLedgerLines (g, frame, x, *bar, chord, theme::faintInk);
            for (uint32_t k = 0; k < chord.headCount; ++k)
            {
                const auto& head = bar->head (chord, k);
                // Only the head is left out; the duration bar was handled in the loop above, and
                // foot mark and cross follow below.
                if (head.duplicate)
                    continue;
                staffpaint::paintHead (g, frame, x, chord, head,
                                       { looks[k].fill, looks[k].edge, looks[k].highlighted });
                if (record != nullptr)
                    record->heads.push_back (staffpaint::headBounds (frame, x, chord, head));
            }
            // Staff positions grow upwards while y grows downwards, so the extent's top gives the
            // rectangle's smaller y.
            if (record != nullptr)
                record->chords.push_back (juce::Rectangle<float>::leftTopRightBottom (
                    x + chord.extent.left * step, frame.yOf (chord.extent.top, chord.staff),
                    x + chord.extent.right * step, frame.yOf (chord.extent.bottom, chord.staff)));
            staffpaint::paintStem (g, frame, x, *bar, chord, lead.edge);
            staffpaint::paintTies (g, frame, x, *bar, chord, lead.edge, false);
            staffpaint::paintDots (g, frame, x, *bar, chord, lead.edge);
            staffpaint::paintAccidentals (g, frame, x, *bar, chord, lead.edge);
            // Names of notes that started before the window have scrolled away with their heads.
            if (names && chord.beat >= first)
                drawNames (g, layout, frame, *bar, chord, rowOffset, headColours.data());
            // Advanced only after drawNames, which needs the offset of the chord's own first row.
            rowOffset += heads;

            for (uint32_t k = 0; k < chord.headCount; ++k)
            {
                const auto& head = bar->head (chord, k);
                const auto& note = song.notes[head.note];
                const float hx = x + head.x * step;
                const float y = frame.yOf (head.position, chord.staff);
                if (note.foot != 0)
                    addFootMark (
                        noteShapes.stroke (staffpaint::marksLayer, looks[k].edge, footMarkStroke (step)),
                        note.foot, hx, y, step);
                // Palettes that need it get a cross on missed notes, so that a miss can be told
                // without relying on colour.
                if (needsCross && looks[k].state == Lesson::missed)
                {
                    const float c0 = hx + 1.3f * step;
                    const juce::Line<float> down (c0 - step, y - step, c0 + step, y + step);
                    const juce::Line<float> up (c0 - step, y + step, c0 + step, y - step);
                    // The paper cross is wider than the ink one and leaves a pale rim that sets it
                    // off from the head. At a step of 10 the strokes are 7 and 3.8 pixels wide, a
                    // rim of 1.6 on either side; the minimum widths still leave 1 pixel.
                    auto& under = noteShapes.fill (staffpaint::marksLayer, theme::paper);
                    under.addLineSegment (down, std::max (0.7f * step, 4.0f));
                    under.addLineSegment (up, std::max (0.7f * step, 4.0f));
                    auto& over = noteShapes.fill (staffpaint::marksLayer, theme::ink);
                    over.addLineSegment (down, std::max (0.38f * step, 2.0f));
                    over.addLineSegment (up, std::max (0.38f * step, 2.0f));
                }
            }
        }
        // Beams wait until all chords of the bar have been visited, because chordColours is
        // complete only then.
        for (const auto& beam : bar->beams)
        {
            const auto& firstChord = bar->chords[beam.firstChord];
            const auto& lastChord = bar->chords[beam.lastChord];
            // Tests the beam's whole stretch, from its first chord's onset to its last chord's
            // end, so a beam whose two ends are both out of view is still painted across it.
            if (lastChord.beat + lastChord.length >= first && firstChord.beat <= last)
                staffpaint::paintBeam (g, frame, *bar, beam, chordColours.data());
        }
    }
    noteShapes.draw (g);
}

void ScoreView::drawNames (juce::Graphics& g, const Layout& layout, const staffpaint::Frame& frame,
                           const notation::EngravedBar& bar, const notation::EngravedChord& chord,
                           int rowOffset, const juce::Colour* headColours)
{
    // The names of a chord stack in its staff's row, the highest pitch on top, centred on the
    // chord's own column of heads.
    const float step = layout.step;
    // An upward stem stands at the right of its column of heads and a downward one at the left, so
    // a head's width is taken off for upward stems. Heads pushed aside by a second thus do not
    // shift the names.
    const float column = frame.xOf (chord.beat) + chord.stemX * step
                         - (chord.stemUp ? notation::size::headWidth : 0.0f) * step;
    g.setFont (namesFont (step));
    int row = rowOffset;
    // Runs from the last head to the first to put the highest pitch on top. The counter is signed
    // because an unsigned one would wrap at zero and the loop would not end.
    for (int k = (int) chord.headCount - 1; k >= 0; --k)
    {
        const auto& head = bar.head (chord, (uint32_t) k);
        if (!head.named())
            continue;
        // Centred under the head, as wide as the name needs where 6.6 steps are too few (a
        // long name in a script of wide letters, or the names' smallest font on a small page).
        const int pitch = lesson->song.notes[head.note].pitch;
        // At a step of 5 the box is at least 33 pixels wide; a name measuring 36 gets 39, its
        // width plus 0.6 steps of air.
        const float width =
            std::max (6.6f * step, noteNameWidth (pitch, head.alteration, step) + 0.6f * step);
        // Only named heads use up a row. With namesTop at 300, rows of 12 and an offset of 2, the
        // first name starts at 324 and the next at 336.
        const juce::Rectangle<float> box (
            column + 1.3f * step - width / 2.0f,
            layout.namesTop[(size_t) chord.staff] + (float) row++ * layout.nameRow, width, layout.nameRow);
        const auto colour = headColours[chord.firstHead + (uint32_t) k];
        const auto& name = noteNameOf (pitch, head.alteration);
        // With a batch the placed text is handed over with its colour, to be drawn along with the
        // other shapes; without one it is drawn at once, which changes the context's colour.
        if (frame.batch != nullptr)
            frame.batch->text (staffpaint::namesLayer, colour,
                               mv::text::placeText (g, name, box, juce::Justification::centred, true));
        else
        {
            g.setColour (colour);
            mv::text::drawText (g, name, box, juce::Justification::centred, true);
        }
        if (record != nullptr)
        {
            record->names.push_back (box);
            record->texts.push_back ({ name, box, namesFont (step) });
        }
    }
}

//==============================================================================
void ScoreView::drawRestSign (juce::Graphics& g, int kind, float x, float b, float step)
{
    // Staff lines are two steps apart, so four steps above the bottom line is the middle line. The
    // curved signs are built around it.
    const float m = b - 4.0f * step;
    const float thickness = std::max (0.42f * step, 1.3f);

    switch (kind)
    {
        // The whole-bar rest hangs from the fourth line and the half rest sits on the middle one.
        // With the bottom line at 100 and a step of 10, they fill 40 to 50 and 50 to 60.
        case RestMark::wholeBar:
            g.fillRect (x - 1.3f * step, b - 6.0f * step, 2.6f * step, step);
            return;
        case RestMark::half:
            g.fillRect (x - 1.3f * step, b - 5.0f * step, 2.6f * step, step);
            return;
        case RestMark::quarter:
        {
            // A zigzag of three strokes ending in a hook, drawn as one path so that the joins are
            // rounded; it reaches three steps either side of the middle line.
            juce::Path path;
            path.startNewSubPath (x - 0.5f * step, m - 3.0f * step);
            path.lineTo (x + 0.8f * step, m - 1.5f * step);
            path.lineTo (x - 0.6f * step, m + 0.1f * step);
            path.lineTo (x + 0.6f * step, m + 1.5f * step);
            path.cubicTo (x - 0.9f * step, m + step, x - 1.1f * step, m + 2.4f * step, x - 0.1f * step,
                          m + 3.0f * step);
            g.strokePath (path, roundStroke (thickness));
            return;
        }
        default:
        {
            // Any kind not handled above comes here, and whatever is not an eighth is drawn with
            // two flags and a longer stem.
            const bool eighth = kind == RestMark::eighth;
            const juce::Point<float> top (x + 0.7f * step, m - 1.6f * step);
            const juce::Point<float> foot (eighth ? x - 0.6f * step : x - 0.9f * step,
                                           eighth ? m + 2.2f * step : m + 3.2f * step);
            juce::Path stem;
            stem.startNewSubPath (top);
            stem.lineTo (foot);
            g.strokePath (stem, roundStroke (thickness));
            for (int j = 0; j < (eighth ? 1 : 2); ++j)
            {
                // The second flag lies 1.8 steps lower and 0.45 steps further left than the first,
                // following the lean of the stem.
                const float a = x - 0.55f * step - (float) j * 0.45f * step;
                const float bb = m - 0.9f * step + (float) j * 1.8f * step;
                g.fillEllipse (a - 0.55f * step, bb - 0.55f * step, 1.1f * step, 1.1f * step);
                // The point of the stem at the flag's height, raised a little.
                const float along = (bb - top.y) / (foot.y - top.y);
                const float sx = top.x + along * (foot.x - top.x);
                juce::Path flag;
                flag.startNewSubPath (a, bb);
                flag.quadraticTo (a + 0.7f * step, bb - 0.5f * step, sx, bb - 0.4f * step);
                g.strokePath (flag, roundStroke (0.8f * thickness));
            }
        }
    }
}

//==============================================================================
namespace
{
/** The flat's outline at a size, at the origin. Stroking the flat's curve costs several times
    filling it, and every flat of a paint has the same outline: it is stroked once per size (and
    pixel scale) and moved. */
const juce::Path& flatOutline (float step, float pixelScale)
{
    struct FlatOutline
    {
        float step = -1.0f, pixelScale = 0.0f;
        juce::Path outline;
    };
    // Holds one size for each thread, so no lock is needed. The returned reference shows another
    // outline after a call with another step or scale; use it before asking again. The initial
    // step of -1 makes the first real size build it.
    thread_local FlatOutline made;
    if (made.step != step || made.pixelScale != pixelScale)
    {
        juce::Path flat;
        // The origin is the note's height at the flat's stem: the stem runs from 3 steps above to
        // 1 below, and the bowl curves back to it half a step above.
        flat.startNewSubPath (0.0f, -3.0f * step);
        flat.lineTo (0.0f, step);
        flat.cubicTo (2.1f * step, -0.1f * step, 1.6f * step, -1.7f * step, 0.0f, -0.5f * step);
        made.outline.clear();
        // The pixel scale is passed as the stroker's extra accuracy, so curves stay smooth on
        // dense displays. That is why the scale is part of the cache's key.
        roundStroke (std::max (0.34f * step, 1.3f)).createStrokedPath (made.outline, flat, {}, pixelScale);
        made.step = step;
        made.pixelScale = pixelScale;
    }
    return made.outline;
}

juce::AffineTransform flatPlace (float x, float y, float step, int i)
{
    return juce::AffineTransform::translation (x - 1.9f * step - (float) i * 1.5f * step, y);
}

/** A natural sign: two upright strokes and two slanted ones. */
struct NaturalSign
{
    std::array<juce::Rectangle<float>, 2> uprights;
    std::array<juce::Line<float>, 2> slants;
    float thickness = 0.0f; ///< of the slanted strokes
};

NaturalSign naturalSign (float x, float y, float step)
{
    const float h = x - 1.75f * step, t = std::max (0.22f * step, 1.2f);
    NaturalSign sign;
    // The left upright reaches from 1.9 steps above the note to 1 below, the right one from 1
    // above to 1.9 below, which gives the sign its offset shape.
    sign.uprights = { juce::Rectangle<float> (h - t / 2.0f, y - 1.9f * step, t, 2.9f * step),
                      juce::Rectangle<float> (h + 0.9f * step - t / 2.0f, y - step, t, 2.9f * step) };
    for (size_t i = 0; i < 2; ++i)
    {
        // Each slant rises 0.3 steps to the right; the upper one goes from 0.3 to 0.6 steps above
        // the note, the lower one from 0.6 to 0.3 below.
        const float u = i == 0 ? -0.45f : 0.45f;
        sign.slants[i] = { h, y + (u + 0.15f) * step, h + 0.9f * step, y + (u - 0.15f) * step };
    }
    sign.thickness = std::max (0.42f * step, 1.6f);
    return sign;
}

/** A sharp: two upright strokes, the left one set a little lower, crossed by two thick bars
    rising to the right; as tall as the natural and as wide as the flat's bowl. */
struct SharpSign
{
    std::array<juce::Rectangle<float>, 2> uprights;
    std::array<juce::Path, 2> bars;
};

SharpSign sharpSign (float x, float y, float step)
{
    const float h = x - 1.3f * step; // the sign's centre
    const float t = std::max (0.22f * step, 1.2f), bar = std::max (0.5f * step, 1.8f);
    SharpSign sign;
    sign.uprights = { juce::Rectangle<float> (h - 0.45f * step - t / 2.0f, y - 2.0f * step, t, 4.3f * step),
                      juce::Rectangle<float> (h + 0.45f * step - t / 2.0f, y - 2.3f * step, t, 4.3f * step) };
    for (size_t i = 0; i < 2; ++i)
    {
        // The bars are centred 0.85 steps above and below the note. Each is a filled parallelogram
        // with upright ends, rising 0.6 steps over its width of 2.1.
        const float centre = y + (i == 0 ? -0.85f : 0.85f) * step;
        auto& path = sign.bars[i];
        path.startNewSubPath (h - 1.05f * step, centre + 0.3f * step - bar / 2.0f);
        path.lineTo (h + 1.05f * step, centre - 0.3f * step - bar / 2.0f);
        path.lineTo (h + 1.05f * step, centre - 0.3f * step + bar / 2.0f);
        path.lineTo (h - 1.05f * step, centre + 0.3f * step + bar / 2.0f);
        path.closeSubPath();
    }
    return sign;
}

/** A double sharp: a saltire with square ends, about a staff space across. */
juce::Path doubleSharpSign (float x, float y, float step)
{
    // r is half the sign's size and end the side of its corner squares. The diagonals stop 0.3
    // steps short of the corners, so their ends are hidden inside the squares, whose outer edges
    // lie at r.
    const float h = x - 1.2f * step, r = 0.95f * step, end = 0.55f * step;
    juce::Path strokes, sign;
    strokes.startNewSubPath (h - r + 0.3f * step, y - r + 0.3f * step);
    strokes.lineTo (h + r - 0.3f * step, y + r - 0.3f * step);
    strokes.startNewSubPath (h - r + 0.3f * step, y + r - 0.3f * step);
    strokes.lineTo (h + r - 0.3f * step, y - r + 0.3f * step);
    juce::PathStrokeType (std::max (0.28f * step, 1.2f)).createStrokedPath (sign, strokes);
    for (const float dx : { -1.0f, 1.0f })
        for (const float dy : { -1.0f, 1.0f })
            sign.addRectangle (h + dx * (r - end / 2.0f) - end / 2.0f, y + dy * (r - end / 2.0f) - end / 2.0f,
                               end, end);
    return sign;
}

} // namespace

// Negative values draw that many flats, 0 a natural, 1 a sharp, and 2 or more a single double
// sharp sign. Callers with nothing to show must not call it, since 0 does draw a sign.
void ScoreView::drawAccidental (juce::Graphics& g, int v, float x, float y, float step)
{
    if (v < 0)
    {
        const auto& outline = flatOutline (step, g.getInternalContext().getPhysicalPixelScaleFactor());
        for (int i = 0; i < -v; ++i)
            g.fillPath (outline, flatPlace (x, y, step, i));
        return;
    }
    if (v == 0)
    {
        const auto sign = naturalSign (x, y, step);
        for (const auto& upright : sign.uprights)
            g.fillRect (upright);
        for (const auto& slant : sign.slants)
            g.drawLine (slant, sign.thickness);
        return;
    }
    if (v >= 2)
    {
        g.fillPath (doubleSharpSign (x, y, step));
        return;
    }
    const auto sign = sharpSign (x, y, step);
    for (const auto& upright : sign.uprights)
        g.fillRect (upright);
    for (const auto& bar : sign.bars)
        g.fillPath (bar);
}

// Takes the same cases and the same shape builders as drawAccidental, so the two look alike; a new
// case belongs in both. Nothing is painted on g here, and its colour is not used.
void ScoreView::gatherAccidental (ShapeBatch& batch, int layer, juce::Colour colour, juce::Graphics& g, int v,
                                  float x, float y, float step)
{
    if (v < 0)
    {
        const auto& outline = flatOutline (step, g.getInternalContext().getPhysicalPixelScaleFactor());
        auto& path = batch.fill (layer, colour);
        for (int i = 0; i < -v; ++i)
            path.addPath (outline, flatPlace (x, y, step, i));
        return;
    }
    if (v == 0)
    {
        const auto sign = naturalSign (x, y, step);
        for (const auto& upright : sign.uprights)
            batch.rectangle (layer, colour, upright);
        auto& path = batch.fill (layer, colour);
        for (const auto& slant : sign.slants)
            path.addLineSegment (slant, sign.thickness);
        return;
    }
    if (v >= 2)
    {
        batch.fill (layer, colour).addPath (doubleSharpSign (x, y, step));
        return;
    }
    const auto sign = sharpSign (x, y, step);
    for (const auto& upright : sign.uprights)
        batch.rectangle (layer, colour, upright);
    auto& path = batch.fill (layer, colour);
    for (const auto& bar : sign.bars)
        path.addPath (bar);
}

void ScoreView::drawFootMark (juce::Graphics& g, int foot, float x, float y, float step, juce::Colour colour)
{
    // The direct counterpart of the foot marks drawNotes gathers into its batch, built from the
    // same path and stroke. It leaves the context's colour set to the one given.
    juce::Path path;
    addFootMark (path, foot, x, y, step);
    g.setColour (colour);
    g.strokePath (path, footMarkStroke (step));
}
} // namespace mv
