#pragma once

/** The lesson as bars falling onto the keys.

    One lane per key, lined up with the keys of the keyboard panel below (asked at every paint
    and update through `KeyboardPanel::keyBoundsIn`, so the lanes follow the keyboard as it
    scrolls and zooms); bars in the key-colour palette's colour of their note, shaded by their
    state (waiting, expected now, hit, missed, played by the program); bar lines with their
    numbers; the keys an improvisation frame allows; a shade and a hit line at the bottom edge,
    where the notes reach the keys.

    It also judges what the learner plays (FallingNotesFeedback.cpp): at every `advance` it
    compares the visible notes' states with the last ones seen, rates new hits ("Parfait",
    "Bien", "Hors rythme", "Juste"), counts a streak of right notes, and makes short-lived
    flashes, a rising label, sparks and glows over the keys. The "Effets" toggle switches the
    flashes, sparks and held-key glows off; labels, the streak and the wrong key's glow stay.

    The view only reads the lesson. The main screen owns it, writes the public options and
    function objects, calls `advance` at every tick with the same elapsed seconds as the lesson
    and repaints it. The time-to-pixel mapping lives in `Window`; visible notes are found by two
    binary searches over the song's sorted notes (looking back by the song's longest note), so
    neither paint nor advance walks the song: only a new song, a rewind or a loop round resets
    the per-note states. What depends on the song alone is worked out once per lesson song
    revision.

    Message thread only. */

#include "KeyPalette.h"
#include "KeyboardPanel.h"
#include "practice/Lesson.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mv
{
class FallingNotesView : public juce::Component
{
public:
    static constexpr juce::uint32 backgroundTop = 0xff0f1622;
    static constexpr juce::uint32 backgroundBottom = 0xff1a2536;
    static constexpr float minimumBarHeight = 6.0f;
    static constexpr double flashLife = 0.35; ///< seconds
    static constexpr double labelLife = 0.75; ///< seconds
    static constexpr int maxSparks = 600;

    /** Ratings of a hit note, as labels show them. */
    static constexpr int perfect = 0;
    static constexpr int good = 1;
    static constexpr int offRhythm = 2;
    static constexpr int right = 3;

    struct Flash
    {
        int pitch = 0; ///< display pitch
        juce::Colour colour;
        double age = 0.0;
    };

    struct JudgementLabel
    {
        int pitch = 0; ///< display pitch
        juce::String text;
        juce::Colour colour;
        double age = 0.0;
    };

    struct Spark
    {
        float x = 0.0f, y = 0.0f;   ///< pixels
        float vx = 0.0f, vy = 0.0f; ///< pixels per second
        double age = 0.0, life = 0.0;
        juce::Colour colour;
    };

    /** The time-to-pixel mapping of one paint or update: the hit line is the bottom edge, the
        top edge is the look-ahead ahead in real time at the song's tempo and speed. */
    struct Window
    {
        double position = 0.0; ///< lesson position, beats
        double beats = 0.0;    ///< beats between the top and the hit line
        float hitLineY = 0.0f;
        float span = 0.0f; ///< pixels those beats cover

        double pixelsPerBeat() const { return beats > 0.0 ? span / beats : 0.0; }
        float yOf (double beat) const { return hitLineY - (float) ((beat - position) * pixelsPerBeat()); }
    };

    FallingNotesView (const Lesson& lesson, const KeyboardPanel& keyboardPanel);
    ~FallingNotesView() override;

    //==============================================================================
    /** The colour replacing the palette's for a hit note (the take found it off rhythm). */
    std::function<std::optional<juce::Colour> (size_t noteIndex)> noteColourOverride;
    /** The take's rhythm tolerance in beats (0.25 when unset). */
    std::function<double()> rhythmTolerance;
    /** The take judges notes and rhythm (false when unset). */
    std::function<bool()> judgesRhythm;
    /** The learner switched the effects (not called by setEffects). */
    std::function<void (bool on)> onEffectsChanged;

    const Lesson* lesson;
    const KeyboardPanel* keyboardPanel;
    const keycolours::Palette* palette;
    bool showNoteNames = true;
    bool showFingers = true;
    int noteWriting = 0; ///< NoteWriting, for the choice of accidental
    double lookAheadSeconds = 3.0;

    //==============================================================================
    /** One tick: judges what changed since the last one and ages the effects. The owner
        repaints afterwards. */
    void advance (double seconds);

    /** Shows or hides the effects (flashes and sparks go at once); the toggle follows, and
        onEffectsChanged is not called. */
    void setEffects (bool on);
    bool effectsShown() const { return effectsOn; }

    /** The colour the keyboard gives a key held on a hit note, when the palette colours notes
        by something other than the hand or one colour; none otherwise (the keyboard then uses
        its green). */
    std::optional<juce::Colour> hitColour (int note) const;

    /** The palette colour of the hit note held on the key, else the theme's green. */
    juce::Colour heldNoteColour (int note) const;

    //==============================================================================
    Window currentWindow() const;

    /** Indices [first, end) of the notes that may show in the window: starting no earlier
        than margin + longest beats before the position and no later than its top. */
    std::pair<size_t, size_t> visibleNoteRange (const Window& window, double longest, double margin) const;

    /** The key a note falls on: pedal notes fold into the octave below the pedal split. */
    int displayPitch (const SongNote& note) const;

    /** The French text and colour of a rating (perfect ... right). */
    static const char* ratingText (int rating);
    static juce::Colour ratingColour (int rating);

    //==============================================================================
    // Feedback state: written by advance, read by paint (and by tests).
    int streak = 0;
    std::vector<Flash> flashes;
    std::vector<JudgementLabel> labels;
    std::vector<Spark> sparks;
    std::array<size_t, 128> noteOnKey{}; ///< the hit note held on each key
    std::array<bool, 128> keyHit{};      ///< the key is held on a hit note
    juce::Random random;                 ///< sparks; the framework's default seed (tests set one)

    juce::ToggleButton effectsToggle;

    /** The song's longest note in beats (the look-back of the visible range), worked out again
        whenever the lesson's song revision changes, by paint as much as by advance. */
    double longestNote();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Rebuilt at every paint and update: each key's rectangle in this view, and whether it shows.
    void refreshKeyBounds();
    bool keyVisible (int key) const;

    juce::Colour paletteColour (const SongNote& note) const;
    juce::Colour barColour (size_t index, const SongNote& note, int state) const;

    void drawBackdrop (juce::Graphics&);
    void drawImproLanes (juce::Graphics&);
    void drawBarLines (juce::Graphics&, const Window&);
    void drawShade (juce::Graphics&, const Window&);
    void drawNoteBars (juce::Graphics&, const Window&);
    void drawBar (juce::Graphics&, const Window&, size_t index, int state);
    void drawBarLabel (juce::Graphics&, juce::Rectangle<float> bar, const SongNote&, juce::Colour colour);
    void drawHitLine (juce::Graphics&, const Window&);
    void drawEffects (juce::Graphics&, const Window&);
    void drawSparks (juce::Graphics&);
    static void drawCrossMark (juce::Graphics&, juce::Point<float> centre, float halfSize, juce::Colour);

    void resetJudgements();
    void judgeChanges (const Window&);
    void findHeldHits (const Window&);
    void throwSparks (double seconds);

    std::array<juce::Rectangle<float>, 128> keyBounds;
    std::vector<size_t> sparkOrder; ///< sparks by colour and fading, for drawSparks (reserved once)

    /** The shade above the hit line, drawn once for a size and pixel scale and blended at
        every paint: the same pixels as its gradient, without working the gradient out. */
    juce::Image shade;
    std::vector<juce::uint8> shadeRows; ///< the layer's opacity row by row
    int shadeScale = 0;
    float shadeTop = 0.0f, shadeDepth = 0.0f;

    bool effectsOn = true;
    double longestLength = 0.0;
    std::uint64_t longestRevision = 0; ///< 0: never worked out (a lesson starts at 1)
    std::uint64_t seenRevision = 0;    ///< the song revision at the last full reset
    std::vector<int> noteStates;
    double lastPosition = 0.0;
    int lastWrongCount = 0;
    int lastRound = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallingNotesView)
};
} // namespace mv
