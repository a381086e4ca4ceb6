#pragma once

/** The on-screen piano under every lesson view: the 88 keys from A0 (21) to C8 (108).

    Keys show what the lesson expects now (filled in the palette's colour of the note, with its
    name, hand mark and finger disc), what the learner holds (green, or the colour the falling
    notes give a hit note when they are drawn above the keys), a red flash and optional cross on
    a wrong key, the keys the program sounds itself, the keys an improvisation frame allows and
    the computer key that plays each note. Mouse presses and drags play notes through the
    keyboard state, which the main screen listens to.

    The view only reads the lesson. Its owners write the public options directly (no setters)
    and repaint afterwards: the main screen its display options, captions and hit colours, the
    keyboard panel its size, scrolling, wheel handling and lock. What depends on the song alone
    (which hands have notes) is worked out once per lesson song revision; the rest is read from
    the lesson at every paint, which walks no more than the notes expected now.

    The framework keyboard starts a 20 Hz timer in its constructor: a message manager must
    exist. Message thread only.
*/

#include "KeyCaptions.h"
#include "KeyPalette.h"
#include "practice/Lesson.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace mv
{
class KeyboardView : public juce::MidiKeyboardComponent
{
public:
    static constexpr int lowestKey = 21;   // A0
    static constexpr int highestKey = 108; // C8

    static constexpr juce::uint32 whiteKeyBase = 0xffffffff;
    static constexpr juce::uint32 blackKeyBase = 0xff1b1d22;
    static constexpr juce::uint32 separatorColour = 0xff9da1ab;

    KeyboardView (juce::MidiKeyboardState& state, const Lesson& lesson);

    /** Marks a note the program starts (true) or stops sounding; notes outside 0..127 are
        ignored. */
    void setAppNote (int note, bool on);

    /** The framework's keyboard looks at the key state twenty times a second for notes played
        on other threads; false stops those looks while the screen rests (a note played then
        wakes the screen, which turns them on again first). */
    void setWatchingKeys (bool watching);

    //==============================================================================
    /** The colour of a held key while the falling notes are drawn above the keys. */
    std::function<std::optional<juce::Colour> (int note)> hitColourProvider;
    /** Receives every wheel move over the keys; the framework's own scrolling is not used. */
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> wheelHandler;

    const Lesson* lesson;
    std::array<bool, 128> soundedKeys{};
    bool inputLocked = false; ///< presses and drags on keys are refused
    const keycolours::Palette* palette;
    bool showNoteNames = true;
    bool preferFlats = false; ///< black keys named with flats
    int noteWriting = 0;      ///< NoteWriting, for the choice of accidental
    bool showFingers = true;
    std::array<juce::String, 128> keyCaptions; ///< the computer key of each note, or empty
    bool underFallingNotes = false;

    // Rebuilt at every paint.
    std::vector<Lesson::ExpectedNote> expectedNow;
    bool severalHands = false;
    std::array<bool, 128> improAllowed{};
    std::array<bool, 128> improAccent{};

    //==============================================================================
    /** Which hands the song has notes for. */
    struct SongHands
    {
        bool right = false, left = false, pedal = false;
    };

    /** Hand marks are drawn when at least two of the practised hands have notes: right and left
        when both hands are practised, and the pedals too with hands and pedals. */
    static bool handMarksWanted (SongHands hands, int practisedHands);

    /** The fill of a key, before the pressed-key tint of plain keys. */
    juce::Colour keyFillColour (int note, bool white, bool isDown,
                                const Lesson::ExpectedNote* expected) const;

    //==============================================================================
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    bool mouseDownOnKey (int note, const juce::MouseEvent&) override;
    bool mouseDraggedToKey (int note, const juce::MouseEvent&) override;
    juce::String getWhiteNoteText (int note) override;

private:
    const Lesson::ExpectedNote* findExpected (int note) const;
    bool flashesWrong (int note) const;
    bool isHeld (int note) const;
    void refreshSongHands();
    void refreshImproFlags();
    void drawExpectedCaptions (juce::Graphics&, juce::Rectangle<float> key, float corner, float contentTop,
                               int note, const Lesson::ExpectedNote& expected, juce::Colour keyColour);
    float drawKeyCaptionBadge (juce::Graphics&, juce::Rectangle<float> area, int note, bool light);
    static void drawBadge (juce::Graphics&, const keycaptions::Badge&, const juce::String& caption,
                           bool light);
    static void drawWrongKeyCross (juce::Graphics&, juce::Rectangle<float> area);

    // Translated once, when the view is built.
    std::array<juce::String, 3> handMarks;

    SongHands songHands;
    std::uint64_t songHandsRevision = 0; ///< 0: never worked out (a lesson starts at 1)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardView)
};
} // namespace mv
