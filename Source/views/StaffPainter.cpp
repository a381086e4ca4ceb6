/*
 * Turns engraved chords, beams and rests, whose offsets are in staff steps, into pixels: offsets
 * are multiplied by frame.step, while staff positions go through frame.yOf and beats through
 * frame.xOf. With frame.batch set, everything but rests is gathered into layers and appears when
 * the batch is drawn, so the layer decides what lies on top. Without a batch the shapes go
 * straight to g, and the order of calls decides. Stems and beams take their x from stemLeft and
 * their height from the same straight beam edge, which is how they meet.
 */
#include "StaffPainter.h"

#include "ScoreView.h"
#include "look/Theme.h"

#include <algorithm>
#include <cmath>

namespace mv::staffpaint
{
using namespace notation;

namespace
{
// In pixels, not steps, so a stem is equally wide at every staff size. paintBeam adds it to a
// beam's right end so that the beam covers the whole of its last stem.
constexpr float stemWidth = 1.6f;
} // namespace

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// yOf gives the middle of the head, so one step comes off for the top of a box two steps tall:
// with a step of 4 and yOf giving 100, it runs from 96 to 104.
juce::Rectangle<float> headBounds (const Frame& frame, float chordX, const EngravedChord& chord,
                                   const EngravedHead& head)
{
    const float s = frame.step;
    return { chordX + head.x * s, frame.yOf (head.position, chord.staff) - s, size::headWidth * s, 2.0f * s };
}

void paintDurationBar (juce::Graphics& g, const Frame& frame, float chordX, const EngravedChord& chord,
                       const EngravedHead& head, float lengthPixels, juce::Colour colour, int alternate)
{
    const float s = frame.step;
    // The bar stops 0.6 of a step short of its length but is at least two steps long. At a step of
    // 5, a length of 40 gives 37; a length of 8 would give 5 and is raised to 10, so a short
    // note's bar can outrun its time.
    const juce::Rectangle<float> bar (chordX + head.x * s, frame.yOf (head.position, chord.staff) - 0.8f * s,
                                      std::max (lengthPixels - 0.6f * s, 2.0f * s), 1.6f * s);
    if (frame.batch != nullptr)
    {
        // Bars a step apart overlap, as do a repeated head's and those of short notes in a row.
        const int sub = (head.position & 1) + (head.duplicate ? 2 : 0) + 4 * (alternate & 1);
        // The sub-layer has three bits, 0 to 7: odd position, duplicate head, odd alternate.
        // Position 3 as a duplicate with alternate 1 gives 1 + 2 + 4 = 7. Bars in one sub-layer
        // are filled as a union, so two see-through bars that overlap there would merge instead of
        // darkening.
        frame.batch->fill (barsLayer, colour.withAlpha (0.16f), sub).addRoundedRectangle (bar, 0.8f * s);
        return;
    }
    g.setColour (colour.withAlpha (0.16f));
    g.fillRoundedRectangle (bar, 0.8f * s);
}

void paintLedgerLines (juce::Graphics& g, const Frame& frame, float chordX, const EngravedBar& bar,
                       const EngravedChord& chord, juce::Colour colour)
{
    // Ledger lines stand on even positions from -2 downwards and from topLine + 2 upwards. With a
    // lowest head at -5, the lines at -2 and -4 are drawn and the loop stops before -6.
    if (chord.lowest > -2 && chord.highest < 10)
        return;
    const float s = frame.step;
    // Starts from an undisplaced head's extent and widens for heads set to either side, so all the
    // chord's ledger lines get the same width, reaching ledgerReach beyond the outermost heads.
    float left = 0.0f, right = size::headWidth;
    for (uint32_t k = 0; k < chord.headCount; ++k)
    {
        left = std::min (left, bar.head (chord, k).x);
        right = std::max (right, bar.head (chord, k).x + size::headWidth);
    }
    const float x = chordX + (left - size::ledgerReach) * s;
    const float width = (right - left + 2.0f * size::ledgerReach) * s;
    g.setColour (colour);
    const auto ledgerLine = [&] (int line)
    {
        const juce::Rectangle<float> area (x, frame.yOf ((float) line, chord.staff) - 0.6f, width, 1.2f);
        if (frame.batch != nullptr)
            frame.batch->rectangle (ledgersLayer, colour, area);
        else
            g.fillRect (area);
    };
    // As ledgerLinePositions gives them, without making its list.
    for (int line = -2; line >= chord.lowest; line -= 2)
        ledgerLine (line);
    for (int line = topLine + 2; line <= chord.highest; line += 2)
        ledgerLine (line);
}

void paintHead (juce::Graphics& g, const Frame& frame, float chordX, const EngravedChord& chord,
                const EngravedHead& head, const NoteLook& look)
{
    const float s = frame.step;
    const auto box = headBounds (frame, chordX, chord, head);
    const float x = box.getX(), top = box.getY(), w = box.getWidth(), h = box.getHeight();
    // The box shrinks with the step but the insets below are fixed in pixels: at a step of 0.7 the
    // box is 1.4 tall, and taking off 1.6 would leave a negative height.
    const auto nonNegative = [] (float v) { return std::max (v, 0.0f); };
    auto* batch = frame.batch;
    // The layer and sub-layer count only in a batch; drawn directly, the parts stack in the order
    // of the calls below: halo, inside, rim.
    const auto fillEllipse = [&] (int layer, int sub, juce::Colour colour, juce::Rectangle<float> area)
    {
        if (batch != nullptr)
            batch->fill (layer, colour, sub).addEllipse (area);
        else
        {
            g.setColour (colour);
            g.fillEllipse (area);
        }
    };
    const auto drawEllipse =
        [&] (int layer, int sub, juce::Colour colour, juce::Rectangle<float> area, float thickness)
    {
        if (batch != nullptr)
            batch->stroke (layer, colour, juce::PathStrokeType (thickness), sub).addEllipse (area);
        else
        {
            g.setColour (colour);
            g.drawEllipse (area, thickness);
        }
    };
    // In a batch, a head drawn in parts (a halo, a lit inside, a rim) still lies over the head
    // below it in its chord, part by part, as when drawn head by head: its parts go to layers
    // in the order of the heads' positions. A plain head is one shape; plain heads two steps
    // apart touch, and filled together the row they share would come out darker than when
    // drawn one over the other, so neighbouring positions go to separate layers.
    const bool inParts = look.highlighted || (!chord.hollow && look.edge != look.fill);
    // Three sub-layers for each position: position 3 gives 3 * 67 = 201, so its parts take 201 to
    // 203 and position 4 starts at 204. The clamp keeps the highest at 3 * 127 + 2 = 383, under
    // ShapeBatch::subLayers; positions outside -64 to 63 share the end slots.
    const int sequence = 3 * std::clamp (head.position + 64, 0, 127);
    // A hollow head that is not highlighted is a single ring in look.fill, so a differing edge
    // colour does not put it among the heads in parts.
    const int layer = inParts ? partsLayer : headsLayer;
    // The remainder is made non-negative, as C++ gives -1 % 4 = -1, which becomes 3 here. Heads
    // that share a sub-layer are then at least four steps apart, or at the same position.
    const int plain = ((head.position % 4) + 4) % 4;

    // The halo reaches 0.45 of a step beyond the head: 2.9 is the two-step height plus 0.45 twice,
    // and 3.5 does the same for a head 2.6 steps wide.
    if (look.highlighted)
        fillEllipse (layer, sequence, look.fill.withAlpha (0.28f),
                     { x - 0.45f * s, top - 0.45f * s, 3.5f * s, 2.9f * s });
    if (chord.hollow)
    {
        if (look.highlighted)
            fillEllipse (layer, sequence + 1, look.fill.withAlpha (0.55f),
                         { x + 1.0f, top + 1.0f, nonNegative (w - 2.0f), nonNegative (h - 2.0f) });
        // The stroke is centred on an ellipse inset by 0.8, so at its least thickness, 1.6, its
        // outer side falls on the box. Above a step of about 4.6, 0.35 of a step takes over and
        // the ring reaches slightly past the box.
        drawEllipse (layer, inParts ? sequence + 2 : plain, look.highlighted ? look.edge : look.fill,
                     { x + 0.8f, top + 0.8f, nonNegative (w - 1.6f), nonNegative (h - 1.6f) },
                     std::max (0.35f * s, 1.6f));
        return;
    }
    fillEllipse (layer, inParts ? sequence + 1 : plain, look.fill, { x, top, w, h });
    // Getting here with differing colours means inParts is true, so sequence + 2 lands in
    // partsLayer, above this head's own fill.
    if (look.edge != look.fill)
        drawEllipse (layer, sequence + 2, look.edge,
                     { x + 0.5f, top + 0.5f, nonNegative (w - 1.0f), nonNegative (h - 1.0f) }, 1.2f);
}

void paintTies (juce::Graphics& g, const Frame& frame, float chordX, const EngravedBar& bar,
                const EngravedChord& chord, juce::Colour colour, bool fromBefore)
{
    const float s = frame.step;
    // A slim crescent, its ends beside the heads, its belly a step away.
    const auto crescent = [&] (juce::Path& path, float from, float to, float y, float away)
    {
        // A quadratic curve reaches half way to its control point: the outward curve bulges 0.8 of
        // a step and the one back 0.6, leaving a belly 0.2 of a step thick that tapers to points.
        const float mid = (from + to) / 2.0f;
        path.startNewSubPath (from, y);
        path.quadraticTo (mid, y + away * 1.6f * s, to, y);
        path.quadraticTo (mid, y + away * 1.2f * s, from, y);
        path.closeSubPath();
    };
    const auto tie = [&] (float from, float to, float y, float away)
    {
        // Too short to read as a curve, and this also drops a tie whose end would lie left of its
        // start.
        if (to - from < 1.0f * s)
            return;
        if (frame.batch != nullptr)
        {
            // Each path is finished before the next is asked for: the batch keeps its groups in a
            // vector, and making a new group can move them and leave an earlier reference
            // dangling.
            crescent (frame.batch->fill (tiesLayer, colour), from, to, y, away);
            crescent (frame.batch->stroke (tiesLayer, colour, juce::PathStrokeType (0.6f)), from, to, y,
                      away);
            return;
        }
        juce::Path path;
        crescent (path, from, to, y, away);
        g.fillPath (path);
        g.strokePath (path, juce::PathStrokeType (0.6f));
    };
    g.setColour (colour);
    // Ties curve to the side opposite the stem.
    const float away = chord.stemUp ? 1.0f : -1.0f; // screen y grows downwards
    for (uint32_t k = 0; k < chord.headCount; ++k)
    {
        const auto& head = bar.head (chord, k);
        if (head.duplicate)
            continue;
        const float y = frame.yOf (head.position, chord.staff) + away * 0.8f * s;
        const float left = chordX + head.x * s;
        // An outgoing tie runs to just before the x of the bar's end beat, wherever the next head
        // is.
        if (head.tiesOut)
            tie (left + (size::headWidth - 0.2f) * s, frame.xOf (bar.start + bar.length) - 0.2f * s, y, away);
        // An incoming tie is drawn when the caller asks for it, as an arc of fixed length, 3.2
        // steps, ending just inside the head's left edge.
        if (head.tiedIn && fromBefore)
            tie (left - 3.0f * s, left + 0.2f * s, y, away);
    }
}

// Returns the left side of the stem, not its middle. Around the x given by stemX, an upward stem
// runs from -1.5 to +0.1 pixels and a downward one from -0.5 to +1.1.
float stemLeft (const Frame& frame, float chordX, const EngravedChord& chord)
{
    // The line sits just inside the head's edge on either side.
    return chordX + chord.stemX * frame.step + (chord.stemUp ? -0.9f : 0.1f) - 0.6f;
}

namespace
{
/** The beam's outer edge at an x, as a staff position: straight from its first stem to its last. */
float beamEdgeAt (const Frame& frame, const EngravedBar& bar, const EngravedBeam& beam, float x)
{
    const auto& first = bar.chords[beam.firstChord];
    const auto& last = bar.chords[beam.lastChord];
    const float x0 = stemLeft (frame, frame.xOf (first.beat), first);
    const float x1 = stemLeft (frame, frame.xOf (last.beat), last);
    // With the outer stems at 100 and 180, an x of 120 gives a fraction of 0.25. The floor avoids
    // dividing by zero when both stems share an x.
    return beam.positionAt ((x - x0) / std::max (x1 - x0, 1e-3f));
}
} // namespace

void paintStem (juce::Graphics& g, const Frame& frame, float chordX, const EngravedBar& bar,
                const EngravedChord& chord, juce::Colour colour)
{
    if (!chord.hasStem)
        return;
    const float s = frame.step;
    const float left = stemLeft (frame, chordX, chord);
    // Where spacing is not proportional to time inside a beam, the stem still meets the beam.
    const float tip = chord.beam >= 0 && (size_t) chord.beam < bar.beams.size()
                          ? beamEdgeAt (frame, bar, bar.beams[(size_t) chord.beam], left)
                          : chord.stemTo;
    // The tip may lie above or below the start, so the rectangle takes the smaller y and the
    // absolute height.
    const float from = frame.yOf (chord.stemFrom, chord.staff), to = frame.yOf (tip, chord.staff);
    const juce::Rectangle<float> stem (left, std::min (from, to), stemWidth, std::abs (to - from));
    const juce::PathStrokeType flagStroke (std::max (0.3f * s, 1.4f));
    if (frame.batch != nullptr)
        frame.batch->rectangle (stemsLayer, colour, stem);
    else
    {
        g.setColour (colour);
        g.fillRect (stem);
    }

    const float k = left + 0.6f;
    // Flags start at the tip and follow one another towards the heads, which is down the screen
    // for an upward stem.
    const float d = chord.stemUp ? 1.0f : -1.0f;
    for (int f = 0; f < chord.flags; ++f)
    {
        const float start = to + (float) f * d * size::flagPitch * s;
        juce::Path local;
        // The batch's path may already hold other chords' flags, so each flag opens its own
        // sub-path. The local path is stroked at once; the shared one is left for the batch to
        // stroke.
        auto& flag = frame.batch != nullptr ? frame.batch->stroke (stemsLayer, colour, flagStroke) : local;
        flag.startNewSubPath (k, start);
        flag.cubicTo (k + 0.4f * s, start + 2.0f * s * d, k + 2.2f * s, start + 2.6f * s * d, k + 1.4f * s,
                      start + 5.0f * s * d);
        if (frame.batch == nullptr)
            g.strokePath (flag, flagStroke);
    }
}

// chordColours, when given, is indexed by the chord's place in bar.chords, and a segment takes the
// colour of the chord it starts from. Null means theme::ink throughout.
void paintBeam (juce::Graphics& g, const Frame& frame, const EngravedBar& bar, const EngravedBeam& beam,
                const juce::Colour* chordColours)
{
    const float s = frame.step;
    const auto& first = bar.chords[beam.firstChord];
    const auto& last = bar.chords[beam.lastChord];
    const float x0 = stemLeft (frame, frame.xOf (first.beat), first);
    const float x1 = stemLeft (frame, frame.xOf (last.beat), last);
    const float span = std::max (x1 - x0, 1e-3f);
    const float thickness = size::beamThickness * s;
    // The whole beam is measured on its first chord's staff.
    const int staff = first.staff;

    for (const auto& segment : beam.segments)
    {
        const auto& from = bar.chords[segment.from];
        const auto& to = bar.chords[segment.to];
        float left = stemLeft (frame, frame.xOf (from.beat), from);
        float right = stemLeft (frame, frame.xOf (to.beat), to) + stemWidth;
        // A stub hangs on the `from` stem and includes its width: for a stem at 100, a negative
        // stub ends at 101.6 and extends left, while a positive one starts at 100 and extends
        // right.
        if (segment.stub < 0)
        {
            right = left + stemWidth;
            left = right - size::stubLength * s;
        }
        else if (segment.stub > 0)
            right = left + size::stubLength * s;

        const auto edgeAt = [&] (float x)
        {
            // The same fraction as in beamEdgeAt, so stems and beam follow one slope; change both
            // together.
            const float fraction = (x - x0) / span;
            return frame.yOf (beam.positionAt (fraction) + beam.levelOffset (segment.level), staff);
        };
        const float yl = edgeAt (left), yr = edgeAt (right);
        // The edge is the beam's outer side, where the stems end, so the thickness grows from
        // there towards the heads and covers the stem tips.
        const float toHeads = beam.up ? thickness : -thickness;
        const auto colour = chordColours != nullptr ? chordColours[segment.from] : theme::ink;
        juce::Path local;
        auto& band = frame.batch != nullptr ? frame.batch->fill (beamsLayer, colour) : local;
        band.startNewSubPath (left, yl);
        band.lineTo (right, yr);
        band.lineTo (right, yr + toHeads);
        band.lineTo (left, yl + toHeads);
        band.closeSubPath();
        if (frame.batch == nullptr)
        {
            g.setColour (colour);
            g.fillPath (band);
        }
    }
}

void paintDots (juce::Graphics& g, const Frame& frame, float chordX, const EngravedBar& bar,
                const EngravedChord& chord, juce::Colour colour)
{
    if (!chord.dotted)
        return;
    const float s = frame.step;
    g.setColour (colour);
    for (uint32_t k = 0; k < chord.headCount; ++k)
    {
        const auto& head = bar.head (chord, k);
        // A duplicate head would put a second dot on top of the first.
        if (head.duplicate)
            continue;
        for (int dot = 0; dot < (chord.doubleDotted ? 2 : 1); ++dot)
        {
            // dotX belongs to the chord, so the dots of all its heads line up in columns; the
            // height comes from head.dot, not from the head's own position.
            const juce::Rectangle<float> area (chordX + (chord.dotX + (float) dot * size::dotPitch) * s,
                                               frame.yOf (head.dot, chord.staff) - 0.3f * s,
                                               size::dotSize * s, size::dotSize * s);
            if (frame.batch != nullptr)
                frame.batch->fill (dotsLayer, colour).addEllipse (area);
            else
                g.fillEllipse (area);
        }
    }
}

void paintAccidentals (juce::Graphics& g, const Frame& frame, float chordX, const EngravedBar& bar,
                       const EngravedChord& chord, juce::Colour colour)
{
    // drawAccidental is given no colour, so it has to be set on g beforehand.
    g.setColour (colour);
    for (uint32_t k = 0; k < chord.accidentalCount; ++k)
    {
        // Accidentals lie in one list for the bar, and a chord owns the accidentalCount entries
        // from firstAccidental; k does not number its heads here.
        const auto& accidental = bar.accidentals[chord.firstAccidental + k];
        const float x = chordX + accidental.x * frame.step, y = frame.yOf (accidental.position, chord.staff);
        if (frame.batch != nullptr)
            ScoreView::gatherAccidental (*frame.batch, signsLayer, colour, g, accidental.value, x, y,
                                         frame.step);
        else
            ScoreView::drawAccidental (g, accidental.value, x, y, frame.step);
    }
}

float restCentre (const Frame& frame, const EngravedBar& bar, const EngravedRest& rest)
{
    // A rest tied to a beat stands a fixed offset from it; any other is centred between its bar's
    // two lines.
    if (rest.atBeat)
        return frame.xOf (rest.beat) + EngravedRest::offset * frame.step;
    // The next bar line stands a lead before the next bar's first head.
    const float left = barLineX (frame, bar);
    const float right = frame.xOf (bar.start + bar.length) - size::barLineToHead * frame.step;
    return (left + right) / 2.0f;
}

juce::Rectangle<float> restBounds (const Frame& frame, const EngravedBar& bar, const EngravedRest& rest)
{
    const float s = frame.step;
    const auto box = rest.box();
    const float x = restCentre (frame, bar, rest);
    // The box's sides are steps from the rest's centre, but its top and bottom are staff
    // positions, so each goes through yOf separately.
    return juce::Rectangle<float>::leftTopRightBottom (x + box.left * s, frame.yOf (box.top, rest.staff),
                                                       x + box.right * s, frame.yOf (box.bottom, rest.staff));
}

void paintRest (juce::Graphics& g, const Frame& frame, const EngravedBar& bar, const EngravedRest& rest)
{
    // Drawn on g at once even when there is a batch, so what the batch draws later lies over it. A
    // positive shift raises the rest, since y grows downwards.
    ScoreView::drawRestSign (g, rest.kind, restCentre (frame, bar, rest),
                             frame.bottoms[(size_t) rest.staff] - (float) rest.shift * frame.step,
                             frame.step);
}

bool restMeetsOtherNotes (const Frame& frame, const EngravedBar& bar, const EngravedRest& rest)
{
    // Compares the rest with the heads of chords on other staves; stems, beams and flags are not
    // considered.
    const auto box = restBounds (frame, bar, rest);
    for (const auto& chord : bar.chords)
    {
        if (chord.staff == rest.staff)
            continue;
        const float x = frame.xOf (chord.beat);
        for (uint32_t k = 0; k < chord.headCount; ++k)
            if (headBounds (frame, x, chord, bar.head (chord, k)).intersects (box))
                return true;
    }
    return false;
}

float barLineX (const Frame& frame, const EngravedBar& bar)
{
    // barLineX in the bar is an offset in steps from the x of the bar's first beat. restCentre
    // relies on this as its left limit.
    return frame.xOf (bar.start) + bar.barLineX * frame.step;
}
} // namespace mv::staffpaint
