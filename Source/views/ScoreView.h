#pragma once

/** The lesson as staff notation scrolling from right to left past a fixed "now" line: a grand
    staff (plus a pedal staff when the song has pedal notes) with clefs, key and time signature,
    tempo mark, bar lines, the song's marks and the chord row above it, the notes of the visible
    passage in their state colours with accidentals, names and organ foot marks, the rests of
    each hand, the now band, the count-in before the first beat and, while the lesson waits, a
    hint naming the notes to play.

    The notes are engraved (notation/ScoreEngraving.h): chords on one stem, beams, seconds,
    accidental columns and rests clear of the notes, the same engraving the editor and its
    pages paint. The page follows the music in view: a passage of short notes widens the beat,
    notes far beyond the staves, note names and rows of labels widen the zones they need (the
    staff shrinks rather than cut them), and labels take rows that avoid each other and the
    notes. When the music in view asks for another page, the page glides there over a few
    paints rather than jumping.

    Paints only: no input, no timer. The main screen owns it, writes the option members
    directly and repaints it at every 60 Hz tick while it is shown. A paint costs work in
    proportion to what is in view: the engraving keeps the bars it made until the lesson's song
    revision or the options change, marks are found by binary search, the clef outlines are
    made once, and the fonts, note names and label widths are made once per size and language
    rather than for every note at every paint.

    The clefs are outlines of the music glyphs of FreeSerif. When that typeface is not
    installed the outlines stay empty and the clefs are not drawn; nothing is reported.

    Message thread only. */

#include "KeyPalette.h"
#include "ScoreNotation.h"
#include "StaffPainter.h"
#include "i18n/Translation.h"
#include "notation/ScoreEngraving.h"
#include "practice/Lesson.h"
#include "song/SongRests.h"
#include "song/chords/Options.h"
#include "views/ScoreOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mv
{
class ScoreView : public juce::Component
{
public:
    using Layout = scorenotation::Layout;

    /** A clef glyph's outline in a unit-high box whose top left is the origin, with the height
        of its reference line and one line spacing inside that box (0 when unknown: the fallback
        proportions place the clef). */
    struct ClefGlyph
    {
        juce::Path outline;
        float anchor = 0.0f;
        float space = 0.0f;
    };

    /** Line spacings above and below the reference line, when the glyph does not say. */
    static constexpr float trebleAbove = 4.392f, trebleBelow = 2.632f;
    static constexpr float bassAbove = 1.024f, bassBelow = 2.54f;

    /** The typeface whose glyphs U+1D11E and U+1D122 give the clefs. */
    static constexpr const char* clefTypefaceName = "FreeSerif";

    explicit ScoreView (const Lesson* lesson);

    //==============================================================================
    /** When it returns a colour, that colour replaces the state colour of the note of that
        index (except for notes expected now). */
    std::function<std::optional<juce::Colour> (size_t noteIndex)> noteColourOverride;

    const Lesson* lesson;
    bool showNoteNames = true;
    NoteWriting writing = NoteWriting::simple;
    std::vector<std::pair<double, juce::String>> chordRow; ///< chord changes, sorted by beat
    ChordWriting chordWriting = ChordWriting::name;
    bool chordRowFromGrid = false; ///< the song's chord-symbol marks are then not drawn
    const keycolours::Palette* palette;
    ClefGlyph trebleClefGlyph, bassClefGlyph;
    solfege::ScoreOptions scoreOptions;
    /** Pixels at the top of the view that notes stay below: the score badge lies over them. */
    float topReserve = 0.0f;

    /** What a paint put where, for tests: every head, everything drawn for each chord (its
        heads, stem, beam end, flags, dots and accidentals), note name, label (chord labels,
        marks and the waiting hint) and rest, and the note names and the hint with their texts
        and fonts. Filled by paint when set. */
    struct Drawn
    {
        std::vector<juce::Rectangle<float>> heads, chords, names, labels, rests;
        struct Text
        {
            juce::String text;
            juce::Rectangle<float> box;
            juce::Font font;
        };
        std::vector<Text> texts;
    };
    Drawn* record = nullptr;

    //==============================================================================
    /** The layout at the current size for the lesson's song, the options and the music around
        the play position: where a paint settles. */
    Layout computeLayout() const;

    /** The engraving of the lesson's song, following it and the options. */
    notation::ScoreEngraving& engravingNow() const;
    float noteY (int pitch, int hand, int alteration) const;
    float staffBottom (int hand) const;

    /** The outline of one character of the clef typeface, normalised; for a glyph whose
        sub-paths include two dots (the bass clef) also its anchor and line spacing. Empty
        when the typeface did not resolve to FreeSerif. */
    static ClefGlyph makeClefGlyph (juce::juce_wchar character);

    /** True when the clef typeface resolves to FreeSerif itself rather than a substitute. */
    static bool clefTypefaceAvailable();

    /** Fills the clef, in the current colour, with its reference line at lineY and its left
        edge at 2.8 steps. `above` and `below` place a glyph that carries no anchor. */
    static void drawClef (juce::Graphics& g, const ClefGlyph& glyph, float lineY, float above, float below,
                          float step);

    /** Where drawClef puts the glyph's unit box. */
    static juce::Rectangle<float> clefBounds (const ClefGlyph& glyph, float lineY, float above, float below,
                                              float step);

    /** The accidental drawer of notes and key signatures, in the current colour. */
    static void drawAccidental (juce::Graphics& g, int alteration, float x, float y, float step);

    /** The same accidental gathered into a batch's layer, in that colour (`g` gives the pixel
        scale and the sharps' layout). */
    static void gatherAccidental (ShapeBatch& batch, int layer, juce::Colour colour, juce::Graphics& g,
                                  int alteration, float x, float y, float step);

    /** A rest sign of that RestMark kind in the current colour: x is the sign's centre (a
        whole-bar rest's block is centred on it), bottom the bottom line of its staff. */
    static void drawRestSign (juce::Graphics& g, int kind, float x, float bottom, float step);

    /** An organ foot mark (1 right toe, 2 right heel, 3 left toe, 4 left heel) at a note. */
    static void drawFootMark (juce::Graphics& g, int foot, float x, float y, float step, juce::Colour colour);

    /** The key signature of `fifths` on a staff whose bottom line is at `bottom`, the first
        sign `left` steps from the view's edge. */
    static void drawKeySignature (juce::Graphics& g, int fifths, float left, float bottom, bool trebleStaff,
                                  float step);

    //==============================================================================
    void paint (juce::Graphics& g) override;

private:
    struct Label
    {
        double beat;
        juce::String text;
        int kind;
        float width;
        int row;
    };

    void drawStaffLines (juce::Graphics&, const Layout&) const;
    void drawBarLines (juce::Graphics&, const Layout&, double first, double last) const;
    void drawMarginFurniture (juce::Graphics&, const Layout&);
    void drawTimeSignature (juce::Graphics&, const Layout&, float bottom) const;
    void drawTempoMark (juce::Graphics&, const Layout&) const;
    void drawMarks (juce::Graphics&, const Layout&, double first, double last);
    /** A label's box, drawn and written in; `box` is markBox's. */
    void drawMark (juce::Graphics&, const Layout&, const Label&, juce::Rectangle<float> box) const;
    void drawMarkText (juce::Graphics&, const Label&, juce::Rectangle<float> box, float step) const;
    /** Where a label goes; empty when out of view. */
    juce::Rectangle<float> markBox (const Layout&, const Label&) const;
    /** The pixels a label's box and outline draw on. */
    static juce::Rectangle<int> touchedBy (juce::Rectangle<float> box);
    void drawNowBand (juce::Graphics&, const Layout&) const;
    void drawCountInOrHint (juce::Graphics&, const Layout&) const;
    void drawRests (juce::Graphics&, const Layout&, double first, double last);
    void drawNotes (juce::Graphics&, const Layout&, double first, double last);
    void drawNames (juce::Graphics&, const Layout&, const staffpaint::Frame&, const notation::EngravedBar&,
                    const notation::EngravedChord&, int rowOffset, const juce::Colour* headColours);

    staffpaint::Frame frameOf (const Layout&) const;
    /** The labels (song marks and chord row) from `first` - 8 beats to `last`, by beat, each
        in the row where it meets no other at that size and beat width. */
    void placeLabels (std::vector<Label>& labels, float step, float pixelsPerBeat, double first,
                      double last) const;
    /** The room the music around the play position needs. */
    scorenotation::Room roomAround (const Layout& base) const;
    /** The layout the paint uses: the settled one, or a step on the way to it. */
    Layout glideTo (const Layout& target);

    struct Colours
    {
        juce::Colour fill, edge;
        bool highlighted = false;
        int state = 0;
    };
    Colours coloursOf (size_t noteIndex) const;

    /** The fonts and texts paints would otherwise make again for every note and label: note
        names by pitch class and alteration, the names' font, labels' fonts and widths by size,
        and the chord row's labels. Kept from paint to paint and dropped when the language or the note naming
        changes. */
    struct Texts
    {
        std::shared_ptr<const i18n::State> language;
        bool letters = false;
        std::array<juce::String, 12 * 5> noteNames; ///< made when first drawn
        float namesHeight = -1.0f;
        juce::Font names;
        std::array<float, 12 * 5> noteNameWidths{}; ///< in the names' font; 0 until measured
        struct Widths
        {
            float height = 0.0f;
            bool bold = false;
            juce::Font font;
            std::unordered_map<juce::String, float> byText;
        };
        std::vector<Widths> widths; ///< the few sizes of the last paints
        ChordWriting chordWriting = ChordWriting::off;
        std::unordered_map<juce::String, juce::String> chordLabels; ///< by symbol, in chordWriting
    };
    void followLanguage() const;
    juce::String noteNameOf (int pitch, int alteration) const;
    const juce::Font& namesFont (float step) const;
    /** The width of a note's name in the names' font of that step. */
    float noteNameWidth (int pitch, int alteration, float step) const;
    Texts::Widths& labelFont (bool bold, float step) const;
    float labelWidth (const juce::String& text, bool bold, float step) const;
    const juce::String& chordLabelOf (const juce::String& symbol) const;

    mutable notation::ScoreEngraving engraving;
    mutable Texts texts;
    std::vector<Label> labels;
    std::vector<juce::Rectangle<float>> labelBoxes;      ///< drawMarks' boxes of `labels`, empty out of view
    ShapeBatch labelShapes;                              ///< drawMarks' boxes and outlines, drawn together
    mutable std::vector<Label> measuredLabels;           ///< roomAround's, kept for its capacity
    std::vector<juce::Colour> chordColours, headColours; ///< drawNotes', kept for their capacity
    ShapeBatch noteShapes; ///< drawNotes' shapes, drawn together; kept for the paths' storage
    std::optional<Layout> shown;
    struct ShownKey
    {
        int width = 0, height = 0;
        std::uint64_t revision = 0;
        bool pedal = false;
        float keyWidth = 0.0f;
        bool operator== (const ShownKey&) const = default;
    };
    ShownKey shownKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScoreView)
};
} // namespace mv
