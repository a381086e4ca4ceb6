#pragma once

/** The chords of the current song as a grid of bars, a fixed number of bars per line, the
    current bar tinted and the current chord in the accent colour. The grid glides so that the
    line above the current bar's line is the first one shown, unless that would leave empty
    space below the last line.

    Paints only. The main screen owns it, rebuilds `grid` whenever the song or the chord options
    change, sets `options`, and repaints it at every 60 Hz tick while it is shown: `scrollRow`
    eases by a quarter of the remaining distance at each paint. A paint costs work in proportion
    to the bars in view, never to the song.

    Message thread only. */

#include "practice/Lesson.h"
#include "song/ChordGrid.h"
#include "song/ChordOptions.h"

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

    /** How a chord label goes into its slot: the font height and its one or two lines, each of
        which fits the slot's width squeezed at most to 60 %. Labels shrink before they wrap,
        and wrap (at a space) before they would be cut: a label never ends in "…". */
    struct LabelFit
    {
        float height = 0.0f;
        juce::StringArray lines;
    };
    static LabelFit fitLabel (const juce::String& label, float slotWidth, float slotHeight, float baseHeight);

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

    /** Bold height of the chord labels of a bar holding that many chords. */
    float chordFontHeight (int chordCount) const;

    void paint (juce::Graphics& g) override;

private:
    /** The last chord of the bar before `bar` that has chords, empty when none. */
    juce::String lastChordBefore (int bar) const;
    bool isRepeat (const ChordGrid::Bar& bar, const juce::String& previousChord) const;
};
} // namespace mv
