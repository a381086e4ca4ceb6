// What the editor view paints, back to front: paper, staves, bar lines, rests, cursor, notes,
// marks, the listening position, the end of a fixed range and, last, the clef margin.
#include "EditorView.h"
#include "text/ScriptText.h"

#include "app/Theme.h"
#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "views/ScoreNotation.h"

#include <algorithm>
#include <cmath>

namespace mv::editor
{
namespace
{
constexpr juce::juce_wchar trebleClefCharacter = 0x1D11E;
constexpr juce::juce_wchar bassClefCharacter = 0x1D122;

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

/** The staff notation helpers work on their own layout record; the editor's staves are placed
    the same way, only its x axis differs. */
scorenotation::Layout notationLayout (const EditorView::LayoutMetrics& m)
{
    scorenotation::Layout layout;
    layout.step = m.step;
    layout.trebleBottom = m.trebleBottom;
    layout.bassBottom = m.bassBottom;
    layout.pedalBottom = m.pedalBottom;
    layout.pedalStaff = m.hasPedal;
    layout.noteLeft = m.marginWidth;
    layout.nowX = m.originX;
    layout.pixelsPerBeat = m.beatWidth;
    return layout;
}
} // namespace

void EditorView::paint (juce::Graphics& g)
{
    updateRests();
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
    g.setColour (theme::faintInk);
    const float s = m.step;
    for (int hand = 0; hand < (m.hasPedal ? 3 : 2); ++hand)
        for (int line = 0; line < 5; ++line)
            g.fillRect (2.0f * s, m.staffBottom (hand) - 2.0f * (float) line * s - 0.6f,
                        (float) getWidth() - 2.0f * s, 1.2f);
}

void EditorView::drawBarLines (juce::Graphics& g, const LayoutMetrics& m, Visible visible) const
{
    const double barLength = document.song.beatsPerBar();
    if (!(barLength > 0.0))
        return;
    const float s = m.step;
    const float top = m.trebleBottom - 8.0f * s, bottom = m.lowestBottom();
    g.setFont (juce::Font (std::max (1.4f * s, 10.0f)));
    for (double i = std::max (0.0, std::ceil (visible.start / barLength)); i * barLength <= visible.end;
         i += 1.0)
    {
        const float x = beatX (m, i * barLength) - 0.8f * s;
        g.setColour (theme::faintInk);
        g.fillRect (x, top, 1.4f, bottom - top);
        g.setColour (theme::mutedInk);
        mv::text::drawText (g, juce::String ((juce::int64) i + 1),
                            juce::Rectangle<float> (x + 2.0f, m.trebleBottom - 11.2f * s, 5.0f * s, 2.0f * s),
                            juce::Justification::centredLeft, false);
    }
}

void EditorView::drawRests (juce::Graphics& g, const LayoutMetrics& m, Visible visible) const
{
    const float s = m.step;
    g.setColour (theme::ink.withAlpha (0.85f));
    auto rest = std::lower_bound (rests.begin(), rests.end(), visible.start - longestRest,
                                  [] (const RestRecord& r, double beat) { return r.beat < beat; });
    for (; rest != rests.end() && rest->beat <= visible.end; ++rest)
    {
        if (rest->beat + rest->length < visible.start)
            continue;
        const float start = beatX (m, rest->beat);
        const float x = rest->kind == RestRecord::wholeBar
                            ? start + (float) rest->length * m.beatWidth / 2.0f - 0.8f * s
                            : start + 1.3f * s;
        ScoreView::drawRestSign (g, rest->kind, x, m.staffBottom (rest->hand), s);
    }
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
    const auto& notes = document.song.notes;
    const auto& selection = document.selection;
    // Notes are in start order: none starting before this reaches into view.
    auto it = std::lower_bound (notes.begin(), notes.end(), visible.start - longestNote(),
                                [] (const SongNote& n, double beat) { return n.start < beat; });
    for (; it != notes.end() && it->start <= visible.end; ++it)
    {
        if (it->start + it->length < visible.start)
            continue;
        const auto index = (size_t) (it - notes.begin());
        const bool selected =
            decorated() && std::binary_search (selection.begin(), selection.end(), (uint64_t) index);
        drawNote (g, m, index, selected);
    }
}

void EditorView::drawNote (juce::Graphics& g, const LayoutMetrics& m, size_t index, bool selected) const
{
    const auto& song = document.song;
    const auto& note = song.notes[index];
    const float s = m.step;
    const auto colour = selected ? theme::accent : theme::ink;
    const int alteration = alterationOf (note);
    const int n = scorenotation::stepNumber (note.pitch, alteration);
    const float x = beatX (m, note.start);
    const float y = m.stepY (n, note.hand);
    const auto shape = scorenotation::noteShape (note.length, n, note.hand);
    const float headW = 2.6f * s, headH = 2.0f * s;

    if (!rangeMode)
    {
        g.setColour (colour.withAlpha (0.16f));
        g.fillRoundedRectangle (x, y - 0.8f * s,
                                std::max ((float) note.length * m.beatWidth - 0.6f * s, 2.0f * s), 1.6f * s,
                                0.8f * s);
    }

    g.setColour (theme::faintInk);
    const int bottomStep = note.hand == 0 ? 37 : 25;
    for (const int line : scorenotation::ledgerLineSteps (n, note.hand))
        g.fillRect (x - 0.6f * s, m.staffBottom (note.hand) - (float) (line - bottomStep) * s - 0.6f,
                    3.8f * s, 1.2f);

    g.setColour (colour);
    if (shape.hollow)
        g.drawEllipse (x + 0.8f, y - s + 0.8f, std::max (headW - 1.6f, 0.0f), std::max (headH - 1.6f, 0.0f),
                       std::max (0.35f * s, 1.6f));
    else
        g.fillEllipse (x, y - s, headW, headH);

    if (shape.stem)
    {
        const float k = shape.stemUp ? x + headW - 0.9f : x + 0.1f;
        const float end = shape.stemUp ? y - 7.0f * s : y + 7.0f * s;
        g.fillRect (k - 0.6f, std::min (y, end), 1.6f, std::abs (end - y));
        const float d = shape.stemUp ? 1.0f : -1.0f;
        for (int f = 0; f < shape.flags; ++f)
        {
            const float start = end + (float) f * d * 1.6f * s;
            juce::Path flag;
            flag.startNewSubPath (k, start);
            flag.cubicTo (k + 0.4f * s, start + 2.0f * s * d, k + 2.2f * s, start + 2.6f * s * d,
                          k + 1.4f * s, start + 5.0f * s * d);
            g.strokePath (flag, juce::PathStrokeType (std::max (0.3f * s, 1.4f)));
        }
    }

    if (shape.dot)
        g.fillEllipse (x + 3.0f * s, y - 0.3f * s - (shape.dotRaised ? s : 0.0f), 0.6f * s, 0.6f * s);

    if (alteration != 0)
        ScoreView::drawAccidental (g, alteration, x, y, s);

    if (showNoteNames)
    {
        const float nameY = scorenotation::nameTop (song, index, 0, noteWriting, notationLayout (m));
        g.setFont (juce::Font (std::max (1.5f * s, 10.0f)));
        mv::text::drawText (g, i18n::spelledNoteName (note.pitch, alteration),
                            juce::Rectangle<float> (x - 2.0f * s, nameY, 6.6f * s, 1.9f * s),
                            juce::Justification::centred, false);
    }

    if (note.finger >= 1 && note.finger <= 5)
    {
        g.setFont (boldFont (std::max (1.6f * s, 10.0f)));
        mv::text::drawText (g, juce::String (note.finger),
                            juce::Rectangle<float> (x - 0.4f * s,
                                                    note.hand == 0 ? y - 4.6f * s : y + 2.4f * s, 3.4f * s,
                                                    2.0f * s),
                            juce::Justification::centred, false);
    }

    if (note.hand == 2 && note.foot >= 1 && note.foot <= 4)
        ScoreView::drawFootMark (g, note.foot, x, y, s, colour);
}

void EditorView::drawMarks (juce::Graphics& g, const LayoutMetrics& m, Visible visible) const
{
    const auto& marks = document.song.marks;
    const float s = m.step;
    auto mark = std::lower_bound (marks.begin(), marks.end(), visible.start - 8.0,
                                  [] (const SongMark& k, double beat) { return k.beat < beat; });
    for (; mark != marks.end() && mark->beat <= visible.end; ++mark)
    {
        const bool bold = mark->kind == SongMark::chordSymbol || mark->kind == SongMark::rehearsalMark;
        const juce::Font font (std::max (1.9f * s, 12.0f), bold ? juce::Font::bold : juce::Font::italic);
        const juce::Rectangle<float> box (beatX (m, mark->beat) - 0.3f * s, m.trebleBottom - 12.0f * s,
                                          font.getStringWidthFloat (mark->text) + 1.4f * s, 2.4f * s);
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
    const float x = beatX (m, endBeat) - 0.8f * s;
    g.setColour (theme::paper);
    g.fillRect (x + 1.4f, 0.0f, std::max (0.0f, (float) getWidth() - x - 1.4f), (float) getHeight());
    const float top = m.trebleBottom - 8.0f * s;
    g.setColour (theme::faintInk);
    g.fillRect (x, top, 1.4f, m.lowestBottom() - top);
}

void EditorView::drawMargin (juce::Graphics& g, const LayoutMetrics& m)
{
    const float s = m.step;
    g.fillAll (theme::paper);
    drawStaffLines (g, m);

    const float top = m.trebleBottom - 8.0f * s;
    g.setColour (theme::ink);
    g.fillRect (2.0f * s, top, 2.0f, m.lowestBottom() - top);

    ScoreView::drawClef (g, trebleClef, m.trebleBottom - 2.0f * s, ScoreView::trebleAbove,
                         ScoreView::trebleBelow, s);
    ScoreView::drawClef (g, bassClef, m.bassBottom - 6.0f * s, ScoreView::bassAbove, ScoreView::bassBelow, s);
    if (m.hasPedal)
        ScoreView::drawClef (g, bassClef, m.pedalBottom - 6.0f * s, ScoreView::bassAbove,
                             ScoreView::bassBelow, s);

    // A paged score states its time signature on its first system only.
    if (!rangeMode || firstBeat <= 0.0)
        for (int hand = 0; hand < (m.hasPedal ? 3 : 2); ++hand)
            drawTimeSignature (g, m, m.staffBottom (hand));

    if (m.hasPedal)
    {
        g.setColour (theme::ink);
        g.setFont (boldFont (juce::jlimit (10.0f, 15.0f, 1.7f * s)));
        mv::text::drawText (g, i18n::translate ("Pédale"),
                            juce::Rectangle<float> (2.4f * s, m.pedalBottom - 12.0f * s, 6.0f * s, 2.4f * s),
                            juce::Justification::centred, false);
    }
}

void EditorView::drawTimeSignature (juce::Graphics& g, const LayoutMetrics& m, float bottom) const
{
    const float s = m.step;
    const float left = 9.0f * s, width = 15.0f * s - 0.8f * s - left;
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
