/*
 * Draws a song's chords as lines of bars that glide with the play position. Each paint takes its
 * geometry from layout(), stops early when message() has something to say, and otherwise eases
 * scrollRow toward targetRow() and draws the lines in view. Label size is settled in two stages:
 * labelHeight() picks one height for the whole grid and caches it behind a hash, then fitLabel()
 * splits or shrinks the labels still too wide at that height. Since paint() is what advances
 * scrollRow, a glide needs repeated repaints until isGliding() turns false.
 */
#include "ChordGridView.h"

#include "i18n/Translation.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

#include <cmath>
#include <set>

namespace mv
{
ChordGridView::ChordGridView (const Lesson* lessonToShow)
    : lesson (lessonToShow)
{
    setInterceptsMouseClicks (false, false);
}

ChordGridView::Layout ChordGridView::layout() const
{
    Layout l;
    l.width = std::max ((float) getWidth() - 32.0f, 0.0f);
    l.height = std::max ((float) getHeight() - 24.0f, 0.0f);
    l.headerHeight = std::min (l.height, 42.0f);
    l.rowsTop = l.top + l.headerHeight;
    l.rowsHeight = l.height - l.headerHeight;
    // The lower limit of 1 matters because this count is a divisor here, in targetRow() and in
    // paint().
    l.barsPerLine = juce::jlimit (1, 8, (int) options.gridPerLine);
    const int bars = (int) grid.bars.size();
    // Rounds up so that a partly filled last line counts: 9 bars at 4 per line give (9 + 3) / 4 =
    // 3 lines, and an empty grid gives 0.
    l.lines = (bars + l.barsPerLine - 1) / l.barsPerLine;
    l.rowHeight = juce::jlimit (56.0f, 110.0f, l.rowsHeight * 0.25f);
    l.cellWidth = l.width / (float) l.barsPerLine;
    l.chordFontSize = std::min (l.cellWidth * 0.22f, l.rowHeight * 0.42f);
    return l;
}

juce::String ChordGridView::message() const
{
    if (options.writing == ChordWriting::off)
        return i18n::translate ("Accords masqués (Paramètres > Accords).");
    if (grid.origin == ChordGrid::noChords || grid.bars.empty())
        return i18n::translate ("Pas d'accord reconnu dans ce morceau.");
    return {};
}

bool ChordGridView::isGliding() const
{
    // Mirrors the conditions of message(), because paint() returns before easing when a message
    // shows. The exact float comparison can settle because paint() snaps scrollRow onto the target
    // at the end of a glide.
    return options.writing != ChordWriting::off && grid.origin != ChordGrid::noChords && !grid.bars.empty()
           && scrollRow != (float) targetRow();
}

juce::String ChordGridView::header() const
{
    return grid.origin == ChordGrid::fromNotes ? i18n::translate ("Accords reconnus d'après les notes")
                                               : i18n::translate ("Accords du morceau");
}

int ChordGridView::currentBar() const { return lesson != nullptr ? grid.barAt (lesson->position) : -1; }

int ChordGridView::targetRow() const
{
    const int bar = currentBar();
    if (bar < 0)
        return 0;
    const auto l = layout();
    const int above = bar / l.barsPerLine - 1;
    if (above < 0)
        return 0;
    const int visible = (int) (l.rowsHeight / l.rowHeight);
    return std::min (above, std::max (l.lines - std::max (visible, 1), 0));
}

juce::String ChordGridView::lastChordBefore (int bar) const
{
    // An index past the end is clamped to the last bar, and bar 0 skips the loop and gives an
    // empty string.
    for (int b = std::min (bar, (int) grid.bars.size()) - 1; b >= 0; --b)
        if (!grid.bars[(size_t) b].cells.empty())
            return grid.bars[(size_t) b].cells.back().symbol;
    return {};
}

bool ChordGridView::isRepeat (const ChordGrid::Bar& bar, const juce::String& previousChord) const
{
    // Compares the raw symbols, not the displayed labels, so the result does not depend on the
    // chosen writing. A bar with two or more chords is not a repeat, whatever they are.
    return bar.cells.size() == 1 && previousChord.isNotEmpty() && bar.cells.front().symbol == previousChord;
}

juce::StringArray ChordGridView::barTexts (int bar) const
{
    juce::StringArray texts;
    if (bar < 0 || bar >= (int) grid.bars.size())
        return texts;
    const auto& b = grid.bars[(size_t) bar];
    if (options.gridPercent && isRepeat (b, lastChordBefore (bar)))
        return { "%" };
    for (const auto& cell : b.cells)
        texts.add (chordLabel (cell.symbol, options.writing));
    return texts;
}

int ChordGridView::currentCell (int bar) const
{
    if (bar < 0 || bar != currentBar())
        return -1;
    const double position = lesson != nullptr ? lesson->position : 0.0;
    const auto& cells = grid.bars[(size_t) bar].cells;
    // A cell lasts until the next one's beat, and the last cell has no upper limit here because
    // currentBar() already placed the position in this bar. A position before the first cell's
    // beat accents nothing.
    for (size_t i = 0; i < cells.size(); ++i)
        if (position >= cells[i].beat && (i + 1 == cells.size() || position < cells[i + 1].beat))
            return (int) i;
    return -1;
}

namespace
{
// Room inside a slot, with air on both sides so that neighbouring labels never touch.
float labelRoom (float slotWidth) { return std::max (slotWidth - 10.0f, 1.0f); }
} // namespace

float ChordGridView::oneLineHeight (const juce::String& label, float slotWidth, float baseHeight)
{
    const float width = mv::text::lineWidth (juce::Font (baseHeight, juce::Font::bold), label);
    const float room = labelRoom (slotWidth);
    // Scales the height in proportion to the width: a label 120 wide at height 20 in a room of 60
    // gets height 10.
    return width <= room ? baseHeight : baseHeight * room / width;
}

ChordGridView::LabelFit ChordGridView::fitLabel (const juce::String& label, float slotWidth, float slotHeight,
                                                 float height)
{
    LabelFit fit;
    fit.lines.add (label);
    fit.height = std::min (height, slotHeight);
    if (oneLineHeight (label, slotWidth, fit.height) >= fit.height)
        return fit;

    // Two lines at the space nearest the middle, or after the slash of a bass note.
    int best = -1;
    // Looks at each space and keeps the one closest to the middle, the earlier one on a tie. In
    // "Do maj7 sus" (length 11, middle 5) the spaces at 2 and 7 are 3 and 2 away, so the split
    // falls after "maj7".
    for (int i = label.indexOfChar (' '); i >= 0; i = label.indexOfChar (i + 1, ' '))
        if (best < 0 || std::abs (i - label.length() / 2) < std::abs (best - label.length() / 2))
            best = i;
    juce::String first, second;
    if (best > 0)
    {
        first = label.substring (0, best).trimEnd();
        second = label.substring (best + 1).trimStart();
    }
    else if (const int slash = label.lastIndexOfChar ('/'); slash > 0 && slash + 1 < label.length())
    {
        first = label.substring (0, slash);
        // The slash stays with the bass note, so "C/G" becomes "C" and "/G".
        second = label.substring (slash);
    }
    const float oneLine = oneLineHeight (label, slotWidth, fit.height);
    if (first.isNotEmpty() && second.isNotEmpty())
    {
        const float twoLines =
            std::min ({ oneLineHeight (first, slotWidth, fit.height),
                        oneLineHeight (second, slotWidth, fit.height), slotHeight / 2.4f });
        if (twoLines > oneLine)
        {
            fit.height = twoLines;
            fit.lines = { first, second };
            return fit;
        }
    }
    // Neither: the one line at the size that fits, still whole.
    fit.height = oneLine;
    return fit;
}

float ChordGridView::labelHeight() const
{
    const auto l = layout();
    uint64_t key = std::hash<float>{}(l.cellWidth) ^ (std::hash<float>{}(l.chordFontSize) << 1)
                   ^ ((uint64_t) options.writing << 7) ^ (uint64_t) grid.bars.size() << 13;
    for (const auto& bar : grid.bars)
    {
        // The cell count goes into the key as well as the symbols, because it sets the slot width
        // and so the height that fits.
        key = key * 1099511628211ull + bar.cells.size();
        for (const auto& cell : bar.cells)
            key = key * 1099511628211ull + (uint64_t) cell.symbol.hashCode64();
    }
    if (sizedLabels.valid && sizedLabels.key == key)
        return sizedLabels.height;

    // Each distinct label at its slot width measured once.
    const float base = l.chordFontSize, least = std::max (readableLabel, base * 0.6f);
    float height = base;
    std::set<std::pair<juce::String, size_t>> measured;
    for (const auto& bar : grid.bars)
        for (const auto& cell : bar.cells)
        {
            const auto label = chordLabel (cell.symbol, options.writing);
            // The cell count is part of the set's entry because the same label has less room in a
            // bar with more chords.
            if (measured.insert ({ label, bar.cells.size() }).second)
                height = std::min (
                    height, oneLineHeight (label, (l.cellWidth - 8.0f) / (float) bar.cells.size(), base));
        }
    // The outer minimum matters when the base is already below the readable size: base 30 has a
    // floor of 18, base 14 a floor of 11, while base 9 stays at 9 instead of growing to 11.
    sizedLabels = { true, key, std::min (base, std::max (height, least)) };
    return sizedLabels.height;
}

void ChordGridView::paint (juce::Graphics& g)
{
    g.fillAll (theme::paper);
    const auto l = layout();

    if (const auto text = message(); text.isNotEmpty())
    {
        g.setColour (theme::mutedInk);
        g.setFont (juce::Font (18.0f));
        mv::text::drawFittedText (g, text,
                                  juce::Rectangle<float> (l.x0, l.top, l.width, l.height).toNearestInt(),
                                  juce::Justification::centred, 2);
        return;
    }

    g.setColour (theme::mutedInk);
    g.setFont (juce::Font (14.0f));
    mv::text::drawText (
        g, header(), juce::Rectangle<float> (l.x0, l.top, std::max (l.width - 240.0f, 0.0f), l.headerHeight),
        juce::Justification::centredLeft, true);

    const int current = currentBar();
    const float labels = labelHeight();
    const float target = (float) targetRow();
    scrollRow += (target - scrollRow) * 0.25f;
    // Easing by quarters alone would only creep closer, so the last hundredth of a line is jumped.
    if (std::abs (target - scrollRow) < 0.01f)
        scrollRow = target;

    juce::Graphics::ScopedSaveState saved (g);
    // Keeps lines that are partly scrolled out from drawing over the header.
    g.reduceClipRegion (juce::Rectangle<float> (l.x0, l.rowsTop, l.width, l.rowsHeight).toNearestInt());

    const float cellHeight = l.rowHeight - 10.0f;
    const int bars = (int) grid.bars.size();
    // Only the lines in view: those whose cells reach into the rows area.
    const int firstLine = std::max ((int) std::floor (scrollRow) - 1, 0);
    // The range has a spare line at each end for fractional scroll positions; the test on y below
    // drops the bars that fall wholly outside.
    const int lastLine = std::min ((int) std::ceil (scrollRow + l.rowsHeight / l.rowHeight) + 1, l.lines - 1);
    const int firstBar = firstLine * l.barsPerLine;
    const int endBar = std::min ((lastLine + 1) * l.barsPerLine, bars);

    // Seeds the repeat test with the chord before the first bar of the range, so that "%" does not
    // depend on where the grid is scrolled.
    juce::String previousChord = lastChordBefore (firstBar);
    for (int b = firstBar; b < endBar; ++b)
    {
        const auto& bar = grid.bars[(size_t) b];
        const bool repeat = isRepeat (bar, previousChord);
        // Must come after the repeat test, or a bar would be compared with itself, and before the
        // skip below, so that bars out of view still count as the previous chord.
        if (!bar.cells.empty())
            previousChord = bar.cells.back().symbol;

        const int column = b % l.barsPerLine;
        const float y = ((float) (b / l.barsPerLine) - scrollRow) * l.rowHeight + l.rowsTop;
        const float x = l.x0 + (float) column * l.cellWidth;
        if (l.rowsTop > y + cellHeight || y > l.rowsTop + l.rowsHeight)
            continue;

        if (b == current)
        {
            g.setColour (theme::accent.withAlpha (0.12f));
            g.fillRect (x, y, l.cellWidth, cellHeight);
        }

        g.setColour (theme::ink);
        g.fillRect (x + l.cellWidth - 2.0f, y, 2.0f, cellHeight);
        // Each bar draws its right edge only, so the first column adds the line's left edge along
        // with the bar number.
        if (column == 0)
        {
            g.fillRect (x, y, 2.0f, cellHeight);
            g.setColour (theme::mutedInk);
            g.setFont (juce::Font (11.0f));
            mv::text::drawText (
                g, juce::String (b + 1),
                juce::Rectangle<float> (x + 6.0f, y, std::max (l.cellWidth - 6.0f, 0.0f), 14.0f),
                juce::Justification::topLeft, true);
        }

        if (repeat && options.gridPercent)
        {
            g.setColour (theme::ink);
            g.setFont (juce::Font (l.chordFontSize * 1.2f));
            mv::text::drawText (g, "%", juce::Rectangle<float> (x, y, l.cellWidth, cellHeight),
                                juce::Justification::centred, true);
            continue;
        }

        const int n = (int) bar.cells.size();
        // A bar without chords keeps its tint and edges; leaving here also avoids dividing by zero
        // for the slot width.
        if (n == 0)
            continue;
        const int accentCell = b == current ? currentCell (b) : -1;
        // The same slot width as in labelHeight(); the two must stay equal for the common height
        // to fit.
        const float slot = (l.cellWidth - 8.0f) / (float) n;
        for (int i = 0; i < n; ++i)
        {
            const float sx = x + 4.0f + (float) i * slot;
            if (i > 0)
            {
                g.setColour (theme::outline);
                g.fillRect (sx, y + 10.0f, 1.0f, std::max (cellHeight - 20.0f, 0.0f));
            }
            g.setColour (i == accentCell ? theme::accent : theme::ink);
            const auto fit = fitLabel (chordLabel (bar.cells[(size_t) i].symbol, options.writing), slot,
                                       cellHeight, labels);
            g.setFont (juce::Font (fit.height, juce::Font::bold));
            const float lineHeight = fit.lines.size() > 1 ? fit.height * 1.2f : cellHeight;
            // Centres the block of lines: in a cell 80 high, two lines at height 20 take 24 each,
            // so the first starts 16 below the top.
            float lineTop = y + (cellHeight - lineHeight * (float) fit.lines.size()) / 2.0f;
            for (const auto& line : fit.lines)
            {
                mv::text::drawFittedText (
                    g, line,
                    juce::Rectangle<float> (sx + 4.0f, lineTop, slot - 8.0f, lineHeight).toNearestInt(),
                    juce::Justification::centred, 1, 1.0f);
                lineTop += lineHeight;
            }
        }
    }
}
} // namespace mv
