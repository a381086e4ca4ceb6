#pragma once

/** The chords of the current song as a grid of bars, a fixed number of bars per line, the
    current bar tinted and the current chord in the accent colour. The grid glides so that the
    line above the current bar's line is the first one shown, unless that would leave empty
    space below the last line.

    Paints only. The main screen owns it, rebuilds `grid` whenever the song or the chord options
    change, sets `options`, and repaints it at every 60 Hz tick while it is shown: `scrollRow`
    eases by a quarter of the remaining distance at each paint. A paint draws only the bars in
    view; it reads the song's chord symbols once (a hash, to know whether the labels' common
    size must be measured again), and measures text only when the grid or its width changed.

    Message thread only. */

#include "practice/Lesson.h"
#include "song/chords/Grid.h"
#include "song/chords/Options.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class ChordGridView : public juce::Component
{
public:
    explicit ChordGridView (const Lesson* lesson);

    const Lesson* lesson;
    ChordGrid grid;
    ChordOptions options;
    float scrollRow = 0.0f; ///< the first line shown, eased toward targetRow()

    /** Where everything goes at the current size. */
    struct Layout
    {
        float x0 = 16.0f, top = 12.0f, width = 0.0f, height = 0.0f;
        float headerHeight = 0.0f;
        float rowsTop = 0.0f, rowsHeight = 0.0f;
        int barsPerLine = 1, lines = 0;
        float rowHeight = 56.0f, cellWidth = 0.0f, chordFontSize = 0.0f;
    };
    Layout layout() const;

    /** How a chord label goes into its slot at the grid's label height: its one or two lines,
        each as wide as the slot allows, never condensed. A label too wide for one line is
        written on two (at the space nearest the middle, or before the bass note's slash); only
        when that still does not fit is it drawn smaller, never cut: it never ends in "…". */
    struct LabelFit
    {
        float height = 0.0f;
        juce::StringArray lines;
    };
    static LabelFit fitLabel (const juce::String& label, float slotWidth, float slotHeight, float height);

    /** The bold height at which a label fits a slot that wide on one line, `baseHeight` at most. */
    static float oneLineHeight (const juce::String& label, float slotWidth, float baseHeight);

    /** The one height of every chord label of the grid: the layout's chordFontSize, or smaller
        where a label would not fit its slot on one line, but never under 60 % of it nor under
        a readable size (labels still too wide then go on two lines). Measured again only when
        the grid, its writing or the cell width change. */
    float labelHeight() const;
    static constexpr float readableLabel = 11.0f;

    /** The text shown instead of the grid (writing off, or no chords), empty when the grid shows. */
    juce::String message() const;

    /** Whether the next paint moves the grid: it shows, and its first line is still on its way
        to targetRow(). */
    bool isGliding() const;

    /** "Accords du morceau" or "Accords reconnus d'après les notes", translated. */
    juce::String header() const;

    /** The bar under the play position, -1 when none (or with no lesson). */
    int currentBar() const;

    /** The line the grid eases toward: the one above the current bar's line. */
    int targetRow() const;

    /** What the bar shows: "%" alone for a repeat with the "%" option on, else its chord labels. */
    juce::StringArray barTexts (int bar) const;

    /** The chord cell drawn in the accent colour in that bar, -1 for none. */
    int currentCell (int bar) const;

    void paint (juce::Graphics& g) override;

private:
    /** The last chord of the bar before `bar` that has chords, empty when none. */
    juce::String lastChordBefore (int bar) const;
    bool isRepeat (const ChordGrid::Bar& bar, const juce::String& previousChord) const;

    struct SizedLabels
    {
        bool valid = false;
        uint64_t key = 0;
        float height = 0.0f;
    };
    mutable SizedLabels sizedLabels; ///< labelHeight() for the grid and width it was measured at
};
} // namespace mv
