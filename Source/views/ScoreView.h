#pragma once

/** The lesson as staff notation scrolling from right to left past a fixed "now" line: a grand
    staff (plus a pedal staff when the song has pedal notes) with clefs, key and time signature,
    tempo mark, bar lines, the song's marks and the chord row above it, the notes of the visible
    passage in their state colours with accidentals, names and organ foot marks, the rests of
    each hand, the now band, the count-in before the first beat and, while the lesson waits, a
    hint naming the notes to play.

    Paints only: no input, no timer. The main screen owns it, writes the option members
    directly and repaints it at every 60 Hz tick while it is shown. A paint costs work in
    proportion to what is in view: notes, rests and marks are found by binary search, the clef
    outlines are made once, and the accidental and rest lists are cached under a key that holds
    the lesson's song revision, so they are rebuilt only for another or an edited song.

    The clefs are outlines of the music glyphs of FreeSerif. When that typeface is not
    installed the outlines stay empty and the clefs are not drawn; nothing is reported.

    Message thread only. */

#include "KeyPalette.h"
#include "ScoreNotation.h"
#include "practice/Lesson.h"
#include "settings/ScoreOptions.h"
#include "song/ChordOptions.h"
#include "song/SongRests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mv
{
class ScoreView : public juce::Component
{
public:
    using Layout = scorenotation::Layout;
    using Rest = RestMark;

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

    //==============================================================================
    /** The layout at the current size, for the lesson's song and the options. */
    Layout computeLayout() const;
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

    /** A rest sign of that RestMark kind in the current colour: x is the sign's centre (a
        whole-bar rest's block is centred on it), bottom the bottom line of its staff. */
    static void drawRestSign (juce::Graphics& g, int kind, float x, float bottom, float step);

    /** An organ foot mark (1 right toe, 2 right heel, 3 left toe, 4 left heel) at a note. */
    static void drawFootMark (juce::Graphics& g, int foot, float x, float y, float step, juce::Colour colour);

    /** The cached accidental list, rebuilt when the song, its key, its bar length, the writing
        or the accidentals mode changed. */
    const std::vector<std::optional<int>>& accidentalList();

    /** The cached rests of the three hands, sorted by start. */
    const std::vector<Rest>& restList();

    //==============================================================================
    void paint (juce::Graphics& g) override;

private:
    void drawStaffLines (juce::Graphics&, const Layout&) const;
    void drawBarLines (juce::Graphics&, const Layout&, double first, double last) const;
    void drawMarginFurniture (juce::Graphics&, const Layout&);
    void drawKeySignature (juce::Graphics&, const Layout&, float bottom, bool trebleStaff) const;
    void drawTimeSignature (juce::Graphics&, const Layout&, float bottom) const;
    void drawTempoMark (juce::Graphics&, const Layout&) const;
    void drawMarks (juce::Graphics&, const Layout&, double first, double last) const;
    void drawMark (juce::Graphics&, const Layout&, double beat, const juce::String& text, int kind) const;
    void drawNowBand (juce::Graphics&, const Layout&) const;
    void drawCountInOrHint (juce::Graphics&, const Layout&) const;

    void updateRests();
    void drawRests (juce::Graphics&, const Layout&, double first, double last);
    void drawRest (juce::Graphics&, const Layout&, const Rest&, juce::Colour) const;
    void drawNotes (juce::Graphics&, const Layout&, double first, double last);
    void drawNote (juce::Graphics&, const Layout&, const SongNote&, float x, juce::Colour stateColour,
                   juce::Colour edgeColour, bool highlighted, float nameY,
                   std::optional<int> accidental) const;

    /** The longest note of the song, for finding the notes that reach into the window. */
    double longestNote();

    struct AccidentalKey
    {
        std::uint64_t revision = 0;
        double fingerprint = 0.0;
        const SongNote* notes = nullptr;
        size_t count = 0;
        juce::String title;
        int keyFifths = 0;
        double barLength = 0.0;
        NoteWriting writing = NoteWriting::simple;
        int mode = 0;
        bool operator== (const AccidentalKey&) const = default;
    };
    struct RestKey
    {
        std::uint64_t revision = 0;
        const SongNote* notes = nullptr;
        size_t count = 0;
        double barLength = 0.0;
        double fingerprint = 0.0;
        juce::String title;
        bool operator== (const RestKey&) const = default;
    };

    std::optional<AccidentalKey> accidentalKey;
    std::vector<std::optional<int>> accidentals;
    std::optional<RestKey> restKey;
    std::vector<Rest> rests;
    double longestRest = 0.0;
    std::uint64_t longestNoteRevision = 0;
    double longestNoteLength = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScoreView)
};
} // namespace mv
