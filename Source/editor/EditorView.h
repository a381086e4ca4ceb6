#pragma once

/** The score being edited, drawn as a grand staff (a third, pedal staff when the song has
    pedal notes): clefs, time signature, bar lines and numbers, the rests of each hand, notes
    with stems, flags, dots, ledger lines, accidentals, names, fingers and foot marks, chord
    symbols and text marks, the input cursor, the selection and the listening position. Clicks
    pick notes (Shift adds or removes) or move the cursor and the hand.

    One view shows either a continuous line that scrolls horizontally (the editor's line view)
    or a fixed range of beats stretched over its width (one system of the paged view, or of a
    printed page when the range is not active: no cursor, selection or listening position).

    The view reads the document's song, cursor, hand, input mode, selection and change count,
    and writes only cursor, hand and selection; it never owns the document. Geometry comes from
    layoutMetrics, beatX and stepY alone, so painting and hit testing agree. A paint costs work
    in proportion to what is in view: notes, rests and marks are found by binary search, and
    the rest list and the longest note length are rebuilt only when the change count moved.

    Message thread only. */

#include "EditorDocument.h"

#include "song/Accidentals.h"
#include "song/SongRests.h"
#include "views/ScoreView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace mv::editor
{
class EditorView : public juce::Component
{
public:
    /** Where things go at the view's current size; computed afresh whenever needed. */
    struct LayoutMetrics
    {
        float step = 3.0f;         ///< half the distance between two staff lines
        float trebleBottom = 0.0f; ///< y of the treble staff's bottom line
        float bassBottom = 0.0f;
        float pedalBottom = 0.0f;
        bool hasPedal = false;
        float marginWidth = 0.0f; ///< the clef area that covers scrolled notes
        float originX = 0.0f;     ///< x of firstBeat
        float beatWidth = 1.0f;   ///< pixels per beat

        /** y of the bottom line of the staff of that hand (0 treble, 1 bass, 2 pedal). */
        float staffBottom (int hand) const;
        /** y of the bottom line of the lowest staff drawn. */
        float lowestBottom() const { return hasPedal ? pedalBottom : bassBottom; }
        /** y of a note centre on that diatonic step, on the staff of that hand. */
        float stepY (int stepNumber, int hand) const;
    };

    using RestRecord = RestMark;

    /** The beats kept reachable by scrolling. */
    static constexpr double maxBeat = 80000.0;

    explicit EditorView (EditorDocument& document);

    //==========================================================================
    std::function<void()> onChange; ///< after a click changed the cursor or the selection
    EditorDocument& document;
    double firstBeat = 0.0;
    bool rangeMode = false;
    bool active = false;        ///< the fixed range belongs to the interactive paged view
    double playPosition = -1.0; ///< listening position in beats, -1 for none
    double endBeat = 0.0;
    bool showNoteNames = true;
    NoteWriting noteWriting = NoteWriting::simple;
    int32_t seenChange = -1; ///< the change count the rest list was built for
    std::vector<RestRecord> rests;
    double longestRest = 0.0;
    ScoreView::ClefGlyph trebleClef, bassClef; ///< built on the first paint that needs them

    /** Builds a clef outline; the staff score's glyph maker unless a test replaces it. */
    std::function<ScoreView::ClefGlyph (juce::juce_wchar)> makeClef = &ScoreView::makeClefGlyph;

    //==========================================================================
    LayoutMetrics layoutMetrics() const;
    float beatX (const LayoutMetrics& metrics, double beat) const;

    /** Shows that beat at the left edge (clamped to 0..80000). */
    void reset (double beat);
    /** Continuous line only: scrolls just enough for the beat to be in view. */
    void showBeat (double beat);
    /** Fixed range of the interactive paged view. */
    void setRange (double start, double end);
    /** Fixed range of a printed page: no cursor, selection colour or listening position. */
    void setPrintRange (double start, double end);

    /** The head of note `index` in view coordinates; empty for an index out of range. */
    juce::Rectangle<float> noteBounds (size_t index) const;
    /** The note whose head (grown by 0.4 step) holds the point, the nearest centre winning. */
    std::optional<size_t> noteAt (juce::Point<float> point) const;
    /** A click: picks a note (Shift adds or removes it) or moves cursor and hand. */
    void clickAt (juce::Point<float> point, juce::ModifierKeys modifiers);
    /** The wheel in the continuous line: -8 beats per unit of the larger delta. False (not
        handled) in fixed-range mode. */
    bool scrollByWheel (float deltaX, float deltaY);

    /** Rebuilds the rest list when the document's change count moved. */
    void updateRests();

    //==========================================================================
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    struct Visible
    {
        double start, end;
    };
    Visible visibleRange (const LayoutMetrics&) const;
    /** Pedal notes and longest note length, rescanned only for another change count. */
    void refreshNoteFacts() const;
    bool hasPedalNotes() const;
    double longestNote() const;
    int alterationOf (const SongNote&) const;
    bool decorated() const { return !rangeMode || active; }

    void drawStaffLines (juce::Graphics&, const LayoutMetrics&) const;
    void drawBarLines (juce::Graphics&, const LayoutMetrics&, Visible) const;
    void drawRests (juce::Graphics&, const LayoutMetrics&, Visible) const;
    void drawCursor (juce::Graphics&, const LayoutMetrics&) const;
    void drawNotes (juce::Graphics&, const LayoutMetrics&, Visible) const;
    void drawNote (juce::Graphics&, const LayoutMetrics&, size_t index, bool selected) const;
    void drawMarks (juce::Graphics&, const LayoutMetrics&, Visible) const;
    void drawPlayPosition (juce::Graphics&, const LayoutMetrics&) const;
    void drawRangeEnd (juce::Graphics&, const LayoutMetrics&) const;
    void drawMargin (juce::Graphics&, const LayoutMetrics&);
    void drawTimeSignature (juce::Graphics&, const LayoutMetrics&, float bottom) const;

    // Facts of the whole note list, keyed by the document's change count and the note buffer.
    mutable int32_t factsChange = -1;
    mutable const void* factsNotes = nullptr;
    mutable size_t factsCount = 0;
    mutable bool pedalNotes = false;
    mutable double longestNoteLength = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorView)
};
} // namespace mv::editor
