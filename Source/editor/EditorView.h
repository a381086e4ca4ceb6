#pragma once

/** The score being edited, drawn as a grand staff (a third, pedal staff when the song has
    pedal notes) joined by a brace and an opening bar line: clefs, time signature, bar lines and numbers, the rests of each hand, notes
    with stems, flags, dots, ledger lines, accidentals, names, fingers and foot marks, chord
    symbols and text marks, the input cursor, the selection and the listening position. Clicks
    pick notes (Shift adds or removes) or move the cursor and the hand.

    One view shows either a continuous line that scrolls horizontally (the editor's line view)
    or a fixed range of beats stretched over its width (one system of the paged view, or of a
    printed page when the range is not active: no cursor, selection or listening position).

    The notes are engraved (notation/ScoreEngraving.h) as the staff score engraves them: chords
    on one stem, beams, seconds, accidental columns spelled against the key signature, which
    every system states after its clefs, and rests clear of the notes. A fixed range draws only
    the notes that start in it. Beats are as wide as the music in view needs (ScoreSpacing.h):
    short notes widen the line, and a system is stretched to its width when it is full.

    The view reads the document's song, cursor, hand, input mode, selection and change count,
    and writes only cursor, hand and selection; it never owns the document. Geometry comes from
    layoutMetrics, beatX and the engraving alone, so painting and hit testing agree. A paint
    costs work in proportion to what is in view: the engraving keeps the bars it made until the
    change count moves, and marks are found by binary search. The paged view hands one
    engraving to all its systems.

    Message thread only. */

#include "EditorDocument.h"
#include "PageLayout.h"

#include "notation/ScoreEngraving.h"
#include "song/Accidentals.h"
#include "views/ScoreView.h"
#include "views/StaffPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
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
        float keyWidth = 0.0f; ///< room of the key signature, 0 in C major
        /** x where the staves and the system's opening bar line start, right of the brace. */
        float staffLeft = 0.0f;
        float marginWidth = 0.0f; ///< the clef area that covers scrolled notes
        float originX = 0.0f;     ///< x of firstBeat; in a fixed range, of its first bar line
        float beatWidth = 1.0f;   ///< pixels per beat (in a fixed range, on average)
        /** A fixed range's engraver's spacing (x in steps from originX); null on the line. */
        const notation::LineSpacing* line = nullptr;

        /** y of the bottom line of the staff of that hand (0 treble, 1 bass, 2 pedal). */
        float staffBottom (int hand) const;
        /** y of the bottom line of the lowest staff drawn. */
        float lowestBottom() const { return hasPedal ? pedalBottom : bassBottom; }
        /** y of a note centre on that diatonic step, on the staff of that hand. */
        float stepY (int stepNumber, int hand) const;
    };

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
    SystemStaves printedStaves; ///< a fixed range's staves, from its page layout
    bool showNoteNames = true;
    NoteWriting noteWriting = NoteWriting::simple;
    /** The view is drawn onto paper already laid (a printed page): its own paper is not laid
        again. */
    bool onLaidPaper = false;
    ScoreView::ClefGlyph trebleClef, bassClef; ///< built on the first paint that needs them
    /** The engraving painted from; the paged view gives all its systems the same one. */
    std::shared_ptr<notation::ScoreEngraving> engraving = std::make_shared<notation::ScoreEngraving>();

    /** Builds a clef outline; the staff score's glyph maker unless a test replaces it. */
    std::function<ScoreView::ClefGlyph (juce::juce_wchar)> makeClef = &ScoreView::makeClefGlyph;

    //==========================================================================
    LayoutMetrics layoutMetrics() const;
    float beatX (const LayoutMetrics& metrics, double beat) const;
    /** The beat at an x: the inverse of beatX. */
    double beatAtX (const LayoutMetrics& metrics, float x) const;

    /** Shows that beat at the left edge (clamped to 0..80000). */
    void reset (double beat);
    /** Continuous line only: scrolls just enough for the beat to be in view. */
    void showBeat (double beat);
    /** Fixed range of the interactive paged view; its staves where a page layout put them
        (unset: placed at the view's height as the line places them). */
    void setRange (double start, double end, const SystemStaves& staves = {});
    /** Fixed range of a printed page: no cursor, selection colour or listening position. */
    void setPrintRange (double start, double end, const SystemStaves& staves = {});

    /** The head of note `index` in view coordinates; empty for an index out of range. */
    juce::Rectangle<float> noteBounds (size_t index) const;
    /** The note whose head (grown by 0.4 step) holds the point, the nearest centre winning. */
    std::optional<size_t> noteAt (juce::Point<float> point) const;
    /** A click: picks a note (Shift adds or removes it) or moves cursor and hand. */
    void clickAt (juce::Point<float> point, juce::ModifierKeys modifiers);
    /** The wheel in the continuous line: -8 beats per unit of the larger delta. False (not
        handled) in fixed-range mode. */
    bool scrollByWheel (float deltaX, float deltaY);

    /** The engraving, following the document's song. */
    notation::ScoreEngraving& engravingNow() const;

    /** Makes an engraving follow a document's song as the editor's views draw it: against the
        key signature, in that writing. */
    static notation::ScoreEngraving& follow (notation::ScoreEngraving& engraving,
                                             const EditorDocument& document, NoteWriting writing);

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
    bool decorated() const { return !rangeMode || active; }
    staffpaint::Frame frameOf (const LayoutMetrics&) const;
    /** Steps per beat the music of a span needs, and whether a fixed range is full: one bar
        more would not fit its width. */
    float neededAt (double from, double to) const;
    /** The engraver's spacing of the fixed range at that step and music width, kept until the
        song, the range or the size changes. */
    const notation::LineSpacing& rangeSpacing (float step, float musicWidth) const;
    struct SpacingKey
    {
        int changeCount = -1;
        NoteWriting writing = NoteWriting::simple;
        double first = 0.0, end = 0.0;
        float step = 0.0f, width = 0.0f;
        bool operator== (const SpacingKey&) const = default;
    };
    mutable SpacingKey spacingKey;
    mutable notation::LineSpacing spacing;
    /** True when the fixed range holds the last bar of the music. */
    bool rangeEndsMusic() const;
    /** The song's length in beats, kept until the song changes: a printed page asks it for
        every system. */
    struct MusicEnd
    {
        int changeCount = -1;
        const SongNote* notes = nullptr;
        size_t noteCount = 0;
        double beats = 0.0;
    };
    mutable MusicEnd musicEnd;

    void drawStaffLines (juce::Graphics&, const LayoutMetrics&) const;
    void drawBarLines (juce::Graphics&, const LayoutMetrics&, Visible) const;
    void drawRests (juce::Graphics&, const LayoutMetrics&, Visible) const;
    void drawCursor (juce::Graphics&, const LayoutMetrics&) const;
    void drawNotes (juce::Graphics&, const LayoutMetrics&, Visible) const;
    struct NameRow
    {
        float top = 0.0f, height = 0.0f;
    };
    void drawNames (juce::Graphics&, const LayoutMetrics&, const staffpaint::Frame&,
                    const notation::EngravedBar&, const notation::EngravedChord&, NameRow) const;
    void drawFingers (juce::Graphics&, const LayoutMetrics&, const staffpaint::Frame&,
                      const notation::EngravedBar&, const notation::EngravedChord&) const;
    /** Notes start in the range (a fixed range draws only its own). */
    bool owns (double beat, Visible) const;
    void drawMarks (juce::Graphics&, const LayoutMetrics&, Visible) const;
    void drawPlayPosition (juce::Graphics&, const LayoutMetrics&) const;
    void drawRangeEnd (juce::Graphics&, const LayoutMetrics&) const;
    void drawMargin (juce::Graphics&, const LayoutMetrics&);
    void drawBrace (juce::Graphics&, const LayoutMetrics&) const;
    void drawTimeSignature (juce::Graphics&, const LayoutMetrics&, float bottom) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorView)
};
} // namespace mv::editor
