// What the editor view paints, back to front: paper, staves, bar lines, rests, cursor, notes,
// marks, the listening position, the end of a fixed range and, last, the margin with its clefs
// and key signature.
#include "Brace.h"
#include "EditorView.h"
#include "text/ScriptText.h"

#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "notation/ScoreSpacing.h"

#include <algorithm>
#include <cmath>

namespace mv::editor
{
namespace
{
constexpr juce::juce_wchar trebleClefCharacter = 0x1D11E;
constexpr juce::juce_wchar bassClefCharacter = 0x1D122;

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

} // namespace

void EditorView::paint (juce::Graphics& g)
{
    if (!onLaidPaper)
        g.fillAll (theme::paper);

    // A clef whose outline could not be made (typeface missing) is tried again next time.
    if (trebleClef.outline.isEmpty() && makeClef)
        trebleClef = makeClef (trebleClefCharacter);
    if (bassClef.outline.isEmpty() && makeClef)
        bassClef = makeClef (bassClefCharacter);

    const auto m = layoutMetrics();
    const auto visible = visibleRange (m);

    drawStaffLines (g, m);
    drawBarLines (g, m, visible);
    drawRests (g, m, visible);
    drawCursor (g, m);
    drawNotes (g, m, visible);
    drawMarks (g, m, visible);
    drawPlayPosition (g, m);
    if (rangeMode)
        drawRangeEnd (g, m);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, m.marginWidth, (float) getHeight())
                            .getSmallestIntegerContainer());
    drawMargin (g, m);
}

void EditorView::drawStaffLines (juce::Graphics& g, const LayoutMetrics& m) const
{
    // Pages are printed in ink, as engraved music is; the line keeps its quieter lines.
    g.setColour (rangeMode ? theme::ink : theme::faintInk);
    const float s = m.step;
    for (int hand = 0; hand < (m.hasPedal ? 3 : 2); ++hand)
        for (int line = 0; line < 5; ++line)
            g.fillRect (m.staffLeft, m.staffBottom (hand) - 2.0f * (float) line * s - 0.6f,
                        (float) getWidth() - m.staffLeft, 1.2f);
}

bool EditorView::owns (double beat, Visible visible) const
{
    if (rangeMode)
        return beat >= firstBeat - 1e-9 && beat < endBeat - 1e-9;
    return beat >= visible.start && beat <= visible.end;
}

void EditorView::drawBarLines (juce::Graphics& g, const LayoutMetrics& m, Visible visible) const
{
    const float s = m.step;
    const float top = m.trebleBottom - 8.0f * s, bottom = m.lowestBottom();
    const auto frame = frameOf (m);
    g.setFont (juce::Font (std::max (1.4f * s, 10.0f)));
    for (const auto* bar : engravingNow().span (std::max (visible.start, 0.0), visible.end))
    {
        if (bar->index < 0 || bar->start < visible.start || bar->start > visible.end
            || (rangeMode && !owns (bar->start, visible)))
            continue;
        if (rangeMode)
        {
            // A system draws the bar lines of its own bars; its end has a line of its own, and
            // its start none (the clefs open it, and the margin numbers its first bar).
            if (bar->start <= firstBeat + 1e-9)
                continue;
            g.setColour (theme::ink);
            g.fillRect (staffpaint::barLineX (frame, *bar), top, 1.4f, bottom - top);
            continue;
        }
        // A bar line steps left of the accidentals of its bar's first notes.
        const float x = staffpaint::barLineX (frame, *bar);
        g.setColour (theme::faintInk);
        g.fillRect (x, top, 1.4f, bottom - top);
        g.setColour (theme::mutedInk);
        mv::text::drawText (g, juce::String ((juce::int64) bar->index + 1),
                            juce::Rectangle<float> (x + 2.0f, m.trebleBottom - 11.2f * s, 5.0f * s, 2.0f * s),
                            juce::Justification::centredLeft, false);
    }
}

void EditorView::drawRests (juce::Graphics& g, const LayoutMetrics& m, Visible visible) const
{
    auto& engraved = engravingNow();
    const auto frame = frameOf (m);
    g.setColour (theme::ink.withAlpha (0.85f));
    for (const auto* bar : engraved.span (visible.start - engraved.facts().longestRest, visible.end))
        for (const auto& rest : bar->rests)
            if (rest.beat + rest.length >= visible.start && rest.beat <= visible.end
                && owns (rest.beat, visible) && !staffpaint::restMeetsOtherNotes (frame, *bar, rest))
                staffpaint::paintRest (g, frame, *bar, rest);
}

void EditorView::drawCursor (juce::Graphics& g, const LayoutMetrics& m) const
{
    if (rangeMode && !(active && document.cursor >= firstBeat - 1e-9 && document.cursor <= endBeat + 1e-9))
        return;
    const float s = m.step;
    const float x = beatX (m, document.cursor) - 0.4f * s;
    const float top = m.staffBottom (document.hand) - 10.0f * s;
    const bool input = document.inputMode;
    g.setColour (theme::accent.withAlpha (input ? 0.22f : 0.10f));
    g.fillRect (x - 0.2f * s, top, 3.4f * s, 12.0f * s);
    g.setColour (theme::accent.withAlpha (input ? 1.0f : 0.5f));
    g.fillRect (x, top, 2.0f, 12.0f * s);
}

void EditorView::drawNotes (juce::Graphics& g, const LayoutMetrics& m, Visible visible) const
{
    auto& engraved = engravingNow();
    const auto& song = document.song;
    const auto& selection = document.selection;
    const auto frame = frameOf (m);
    const float s = m.step;
    const double from = rangeMode ? firstBeat : visible.start - engraved.facts().longestNote;
    const auto& bars = engraved.span (from, visible.end);

    // Note names go in one row under each staff, between the lowest sign of its notes in view
    // and the highest of the next staff's (or the view's edge: a system of a page has a fixed
    // height). Rows shrink to fit; names that would not be legible are left out.
    std::array<NameRow, notation::staffCount> nameRows{};
    if (showNoteNames)
    {
        std::array<float, notation::staffCount> lowest{}, highest{ 8.0f, 8.0f, 8.0f };
        std::array<int, notation::staffCount> rows{};
        for (const auto* bar : bars)
            for (const auto& chord : bar->chords)
                if (owns (chord.beat, visible))
                {
                    const auto staff = (size_t) chord.staff;
                    lowest[staff] = std::min (lowest[staff], chord.extent.bottom);
                    highest[staff] = std::max (highest[staff], chord.extent.top);
                    rows[staff] = std::max (rows[staff], bar->mostHeads[staff]);
                }
        const int staves = m.hasPedal ? 3 : 2;
        for (int staff = 0; staff < staves; ++staff)
        {
            auto& row = nameRows[(size_t) staff];
            if (rows[(size_t) staff] == 0)
                continue;
            row.top = frame.yOf (lowest[(size_t) staff] - 0.6f, staff);
            const float bottom = staff + 1 < staves
                                     ? frame.yOf (highest[(size_t) staff + 1] + 0.6f, staff + 1)
                                     : (float) getHeight();
            row.height =
                std::min (std::max (1.9f * s, 11.0f), (bottom - row.top) / (float) rows[(size_t) staff]);
        }
    }

    std::vector<juce::Colour> chordColours;
    for (const auto* bar : bars)
    {
        chordColours.assign (bar->chords.size(), theme::ink);
        for (size_t c = 0; c < bar->chords.size(); ++c)
        {
            const auto& chord = bar->chords[c];
            // A chord is in the selection's colour when any of its notes is selected.
            bool selected = false;
            for (uint32_t k = 0; k < chord.headCount && decorated(); ++k)
                selected = selected
                           || std::binary_search (selection.begin(), selection.end(),
                                                  (uint64_t) bar->head (chord, k).note);
            const auto colour = selected ? theme::accent : theme::ink;
            chordColours[c] = colour;
            if (!owns (chord.beat, visible) || chord.beat + chord.length < visible.start)
                continue;

            const float x = beatX (m, chord.beat);
            for (uint32_t k = 0; k < chord.headCount && !rangeMode; ++k)
            {
                const auto& head = bar->head (chord, k);
                const auto& note = song.notes[head.note];
                if (head.tiedIn)
                    continue;
                const bool headSelected =
                    decorated()
                    && std::binary_search (selection.begin(), selection.end(), (uint64_t) head.note);
                staffpaint::paintDurationBar (g, frame, x, chord, head, (float) note.length * m.beatWidth,
                                              headSelected ? theme::accent : theme::ink);
            }
            staffpaint::paintLedgerLines (g, frame, x, *bar, chord, theme::faintInk);
            for (uint32_t k = 0; k < chord.headCount; ++k)
            {
                const auto& head = bar->head (chord, k);
                if (head.duplicate)
                    continue;
                const bool headSelected =
                    decorated()
                    && std::binary_search (selection.begin(), selection.end(), (uint64_t) head.note);
                const auto look = headSelected ? theme::accent : theme::ink;
                staffpaint::paintHead (g, frame, x, chord, head, { look, look, false });
                const auto& note = song.notes[head.note];
                if (note.hand == 2 && note.foot >= 1 && note.foot <= 4)
                    ScoreView::drawFootMark (g, note.foot, x + head.x * s,
                                             frame.yOf (head.position, chord.staff), s, look);
            }
            staffpaint::paintStem (g, frame, x, *bar, chord, colour);
            staffpaint::paintTies (g, frame, x, *bar, chord, colour,
                                   rangeMode && chord.beat <= firstBeat + 1e-9);
            staffpaint::paintDots (g, frame, x, *bar, chord, colour);
            staffpaint::paintAccidentals (g, frame, x, *bar, chord, colour);
            if (showNoteNames)
                drawNames (g, m, frame, *bar, chord, nameRows[(size_t) chord.staff]);
            drawFingers (g, m, frame, *bar, chord);
        }
        for (const auto& beam : bar->beams)
            if (owns (bar->chords[beam.firstChord].beat, visible))
                staffpaint::paintBeam (g, frame, *bar, beam, chordColours.data());
    }
}

void EditorView::drawNames (juce::Graphics& g, const LayoutMetrics& m, const staffpaint::Frame& frame,
                            const notation::EngravedBar& bar, const notation::EngravedChord& chord,
                            NameRow names) const
{
    // The chord's names stack in its staff's row, the highest pitch on top.
    const float s = m.step;
    const float column =
        frame.xOf (chord.beat) + chord.stemX * s - (chord.stemUp ? notation::size::headWidth : 0.0f) * s;
    if (names.height < 7.0f)
        return;
    g.setFont (juce::Font (std::min (std::max (1.5f * s, 10.0f), 0.8f * names.height)));
    g.setColour (theme::ink);
    int row = 0;
    for (int k = (int) chord.headCount - 1; k >= 0; --k)
    {
        const auto& head = bar.head (chord, (uint32_t) k);
        if (!head.named())
            continue;
        mv::text::drawText (g, i18n::spelledNoteName (document.song.notes[head.note].pitch, head.alteration),
                            juce::Rectangle<float> (column - 2.0f * s,
                                                    names.top + (float) row++ * names.height, 6.6f * s,
                                                    names.height),
                            juce::Justification::centred, false);
    }
}

void EditorView::drawFingers (juce::Graphics& g, const LayoutMetrics& m, const staffpaint::Frame& frame,
                              const notation::EngravedBar& bar, const notation::EngravedChord& chord) const
{
    // Right-hand fingers stack above the chord, the others below it, clear of its stem and beam;
    // the highest note's finger on top.
    const float s = m.step;
    const bool above = chord.staff == notation::trebleStaff;
    std::vector<int> fingers;
    for (int k = (int) chord.headCount - 1; k >= 0; --k)
    {
        const auto& head = bar.head (chord, (uint32_t) k);
        const int finger = document.song.notes[head.note].finger;
        if (head.named() && finger >= 1 && finger <= 5)
            fingers.push_back (finger);
    }
    if (fingers.empty())
        return;
    g.setFont (boldFont (std::max (1.6f * s, 10.0f)));
    g.setColour (theme::ink);
    const float column =
        frame.xOf (chord.beat) + chord.stemX * s - (chord.stemUp ? notation::size::headWidth : 0.0f) * s;
    const float rowHeight = 2.0f * s;
    float top = above ? frame.yOf (chord.extent.top + 0.4f, chord.staff) - rowHeight * (float) fingers.size()
                      : frame.yOf (chord.extent.bottom - 0.4f, chord.staff);
    for (const int finger : fingers)
    {
        mv::text::drawText (g, juce::String (finger),
                            juce::Rectangle<float> (column - 0.4f * s, top, 3.4f * s, rowHeight),
                            juce::Justification::centred, false);
        top += rowHeight;
    }
}

void EditorView::drawMarks (juce::Graphics& g, const LayoutMetrics& m, Visible visible) const
{
    const auto& marks = document.song.marks;
    const float s = m.step;
    // The line keeps its row in one place while it scrolls; a printed system raises it above
    // the highest sign of its treble staff, where its page layout left room.
    float rowBottom = m.trebleBottom - 9.6f * s;
    if (m.line != nullptr)
    {
        float top = 8.0f;
        for (const auto* bar : engravingNow().span (firstBeat, endBeat))
            if (owns (bar->start, visible))
                top = std::max (top, bar->top[0]);
        rowBottom = m.trebleBottom - markRowBottom (top) * s;
    }
    auto mark = std::lower_bound (marks.begin(), marks.end(), visible.start - 8.0,
                                  [] (const SongMark& k, double beat) { return k.beat < beat; });
    for (; mark != marks.end() && mark->beat <= visible.end; ++mark)
    {
        const bool bold = mark->kind == SongMark::chordSymbol || mark->kind == SongMark::rehearsalMark;
        const juce::Font font (std::max (1.9f * s, 12.0f), bold ? juce::Font::bold : juce::Font::italic);
        const juce::Rectangle<float> box (beatX (m, mark->beat) - 0.3f * s, rowBottom - markRowHeight * s,
                                          font.getStringWidthFloat (mark->text) + 1.4f * s,
                                          markRowHeight * s);
        if (!box.intersects (getLocalBounds().toFloat()))
            continue;
        g.setColour (theme::paperOverlay);
        if (mark->kind == SongMark::rehearsalMark)
        {
            g.fillRect (box);
            g.setColour (theme::ink);
            g.drawRect (box, 1.6f);
        }
        else
        {
            g.fillRoundedRectangle (box, 0.8f * s);
            g.setColour (theme::outline);
            g.drawRoundedRectangle (box, 0.8f * s, 1.0f);
        }
        g.setColour (theme::ink);
        g.setFont (font);
        mv::text::drawText (g, mark->text, box, juce::Justification::centred, false);
    }
}

void EditorView::drawPlayPosition (juce::Graphics& g, const LayoutMetrics& m) const
{
    if (playPosition < 0.0 || !decorated())
        return;
    const float s = m.step;
    const float top = m.trebleBottom - 12.0f * s, bottom = m.lowestBottom() + 4.0f * s;
    g.setColour (theme::success);
    g.fillRect (beatX (m, playPosition) - 1.0f, top, 2.5f, bottom - top);
}

void EditorView::drawRangeEnd (juce::Graphics& g, const LayoutMetrics& m) const
{
    const float s = m.step;
    // The range's last bar line stands a lead before where the next bar's first head would.
    const float x = beatX (m, endBeat) - (m.line != nullptr ? notation::size::barLineToHead : 0.8f) * s;
    // The music's last bar line is a final one: a thin line and a thick one.
    const bool final = m.line != nullptr && rangeEndsMusic();
    const float right = final ? x + 1.8f * s : x + 1.4f;
    g.setColour (theme::paper);
    g.fillRect (right, 0.0f, std::max (0.0f, (float) getWidth() - right), (float) getHeight());
    const float top = m.trebleBottom - 8.0f * s;
    g.setColour (m.line != nullptr ? theme::ink : theme::faintInk);
    g.fillRect (x, top, 1.4f, m.lowestBottom() - top);
    if (final)
        g.fillRect (x + 0.8f * s, top, 1.0f * s, m.lowestBottom() - top);
}

void EditorView::drawMargin (juce::Graphics& g, const LayoutMetrics& m)
{
    const float s = m.step;
    g.fillAll (theme::paper);
    drawStaffLines (g, m);

    const float top = m.trebleBottom - 8.0f * s;
    g.setColour (theme::ink);
    g.fillRect (m.staffLeft, top, 2.0f, m.lowestBottom() - top);
    drawBrace (g, m);

    // What follows the opening bar line stands where it would without the brace, moved right
    // by the brace's room.
    const float shift = m.staffLeft - 2.0f * s;
    g.addTransform (juce::AffineTransform::translation (shift, 0.0f));
    ScoreView::drawClef (g, trebleClef, m.trebleBottom - 2.0f * s, ScoreView::trebleAbove,
                         ScoreView::trebleBelow, s);
    ScoreView::drawClef (g, bassClef, m.bassBottom - 6.0f * s, ScoreView::bassAbove, ScoreView::bassBelow, s);
    if (m.hasPedal)
        ScoreView::drawClef (g, bassClef, m.pedalBottom - 6.0f * s, ScoreView::bassAbove,
                             ScoreView::bassBelow, s);

    // Every system states the key; a paged score states its time signature on its first
    // system only.
    const int fifths = document.song.keyFifths;
    if (m.keyWidth > 0.0f)
        for (int staff = 0; staff < (m.hasPedal ? 3 : 2); ++staff)
            ScoreView::drawKeySignature (g, fifths, 9.0f, m.staffBottom (staff), staff == 0, s);
    if (!rangeMode || firstBeat <= 0.0)
        for (int hand = 0; hand < (m.hasPedal ? 3 : 2); ++hand)
            drawTimeSignature (g, m, m.staffBottom (hand));

    // As in printed music, a system numbers its first bar above the clef (the first system
    // needs none).
    if (rangeMode && firstBeat > 0.0)
    {
        const auto& facts = engravingNow().facts();
        g.setColour (theme::mutedInk);
        g.setFont (juce::Font (std::max (1.5f * s, 10.0f)));
        mv::text::drawText (g, juce::String ((juce::int64) facts.barOf (firstBeat) + 1),
                            juce::Rectangle<float> (2.0f * s, m.trebleBottom - 13.6f * s, 8.0f * s, 2.4f * s),
                            juce::Justification::centredLeft, false);
    }
    if (m.hasPedal)
    {
        g.setColour (theme::ink);
        g.setFont (boldFont (juce::jlimit (10.0f, 15.0f, 1.7f * s)));
        mv::text::drawText (g, i18n::translate ("Pédale"),
                            juce::Rectangle<float> (2.4f * s, m.pedalBottom - 12.0f * s, 6.0f * s, 2.4f * s),
                            juce::Justification::centred, false);
    }
}

void EditorView::drawBrace (juce::Graphics& g, const LayoutMetrics& m) const
{
    // The two hands' staves are one instrument: the brace spans them from the treble's top line
    // to the bass's bottom line (a pedal staff below is joined by the bar line alone).
    const float s = m.step;
    const float top = m.trebleBottom - 8.0f * s, right = m.staffLeft - braceAir * s;
    g.setColour (theme::ink);
    g.fillPath (bracePath ({ right - braceWidth * s, top, braceWidth * s, m.bassBottom - top }));
}

void EditorView::drawTimeSignature (juce::Graphics& g, const LayoutMetrics& m, float bottom) const
{
    // Drawn in the margin's coordinates, before the brace's room.
    const float s = m.step;
    const float left = 9.0f * s + m.keyWidth,
                width = m.marginWidth - (m.staffLeft - 2.0f * s) - 0.8f * s - left;
    g.setColour (theme::ink);
    g.setFont (boldFont (5.4f * s));
    const auto& song = document.song;
    mv::text::drawText (g, juce::String (song.timeSignatureNumerator()),
                        juce::Rectangle<float> (left, bottom - 8.0f * s, width, 4.0f * s),
                        juce::Justification::centred, false);
    mv::text::drawText (g, juce::String (song.timeSignatureDenominator()),
                        juce::Rectangle<float> (left, bottom - 4.0f * s, width, 4.0f * s),
                        juce::Justification::centred, false);
}
} // namespace mv::editor
