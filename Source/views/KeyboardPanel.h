#pragma once

/** The on-screen keyboard with its 42-pixel control bar: scroll arrows, the overview strip,
    the zoom slider with minus and plus, "88 touches" and "Ajuster au morceau".

    The panel decides which white keys are visible (see KeyboardWindow.h): framed on the song's
    range, or at the learner's zoom; it follows the notes the lesson expects (not within 5
    seconds of a manual move, nor during a pinch) and eases toward the window it aims at at
    every `advance`. The falling notes ask it where each key is (`keyBoundsIn`) so that their
    lanes line up with the keys.

    The main screen owns it: it gives the song range, the zoom and fit settings and the display
    mode, calls `advance` at every tick with the elapsed seconds, and saves zoom and fit when
    `onZoomChanged` is called. The bar is at the top, or at the bottom with the keys on top when
    the falling notes are drawn above the keys.

    Message thread only. */

#include "KeyboardRangeStrip.h"
#include "KeyboardView.h"
#include "KeyboardWindow.h"
#include "PinchTracker.h"

#include <functional>
#include <vector>

namespace mv
{
class KeyboardPanel : public juce::Component
{
public:
    static constexpr int barHeight = 42;
    static constexpr double followPause = 5.0; ///< seconds without following after a manual move

    KeyboardPanel (juce::MidiKeyboardState& state, const Lesson& lesson);
    ~KeyboardPanel() override;

    std::function<void()> onViewChanged; ///< at the end of every change of the controls
    std::function<void()> onZoomChanged; ///< the learner changed zoom or fit: read zoom() and fitsToSong()

    /** Keys on top and the bar below, for the falling notes above the keys. */
    void setUnderFallingNotes (bool under);

    /** Where the key is drawn, in the target's coordinates (as the keyboard lays out its keys). */
    juce::Rectangle<float> keyBoundsIn (const juce::Component& target, int note) const;

    /** The song's lowest and highest notes (low > high: no range), framed or centred. */
    void setSongRange (int low, int high, bool animate);

    /** The settings' fit and zoom; nothing is announced. */
    void setView (bool fit, int zoom);

    /** Jumps to the notes expected now (the end of a simulated play). */
    void snapToExpected();

    /** One tick: follows the expected notes and eases the shown window toward the target. */
    void advance (double seconds);

    //==============================================================================
    // The learner's actions, as the controls and the keys' events call them.
    void stepZoom (int direction); ///< -1 minus (more keys), +1 plus
    void sliderMoved (double value);
    void showFullKeyboard();
    void fitToggled (bool on);
    void scrollBy (double whiteKeys);
    void stripScrolled (double centre);
    /** A wheel move over the keys at x (panel pixels). */
    void wheelAt (float x, double deltaX, double deltaY, bool zoomWithCtrl);
    void magnifyAt (float x, double scale);
    void touchDown (int touch, juce::Point<float> position);
    void touchMoved (int touch, juce::Point<float> position);
    void touchUp (int touch);

    //==============================================================================
    keywindow::Window shownWindow() const { return shown; }
    keywindow::Window targetWindow() const { return target; }
    bool fitsToSong() const { return fitToSong; }
    int zoom() const { return zoomKeys; }
    bool isPinching() const { return pinch.isPinching(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMagnify (const juce::MouseEvent&, float scale) override;
    void resized() override;

    juce::MidiKeyboardState& keyboardState;
    const Lesson* lesson;
    KeyboardView keys;
    KeyboardRangeStrip rangeStrip;
    juce::TextButton zoomOutButton;
    juce::TextButton zoomInButton;
    juce::TextButton fullKeyboardButton;
    ScrollArrowButton scrollDownButton{ false };
    ScrollArrowButton scrollUpButton{ true };
    juce::Slider zoomSlider;
    juce::ToggleButton fitToggle;

private:
    void updateView();
    void updateControls();
    void announceZoomChange (double previousWidth);
    void frameSongRange (bool animate);
    void jumpToTarget() { shown = target; }
    void handleWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    keywindow::Window shown, target;
    bool fitToSong = true;
    bool underFallingNotes = false;
    int zoomKeys = 22;
    bool hasSongRange = false;
    int songLow = 0, songHigh = 0;
    std::vector<int> lastExpected;
    bool followPending = false;
    double followDelay = 0.0;
    int announcedZoom = -1;
    PinchTracker pinch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardPanel)
};
} // namespace mv
