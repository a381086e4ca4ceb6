/*
 * Shows a movable, zoomable part of the piano keyboard with its control bar. Two windows, measured
 * in white keys, drive it: target is where the view should be and shown is what is drawn.
 * Gestures, buttons and the lesson change target; advance() then glides shown towards it, while
 * direct gestures jump. updateView() turns shown into the position and size of the keys. Zoom
 * gestures save the old width, change target, then call announceZoomChange(), which leaves the fit
 * mode and tells the owner.
 */
#include "KeyboardPanel.h"

#include "i18n/Translation.h"
#include "look/ShortcutText.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
using keywindow::Window;

// The windows are doubles that go through arithmetic, so they are compared with a tolerance
// instead of for equality.
bool differs (const Window& a, const Window& b)
{
    return std::abs (a.start - b.start) > 1e-9 || std::abs (a.width - b.width) > 1e-9;
}
} // namespace

// The panel keeps the address of the lesson, which must therefore outlive it. Toggle and slider
// values are set before the callbacks are attached, so construction triggers none of them.
KeyboardPanel::KeyboardPanel (juce::MidiKeyboardState& state, const Lesson& lessonFollowed)
    : keyboardState (state)
    , lesson (&lessonFollowed)
    , keys (state, lessonFollowed)
{
    zoomOutButton.setButtonText (juce::String::fromUTF8 ("\xe2\x88\x92")); // the minus sign
    zoomInButton.setButtonText ("+");
    fullKeyboardButton.setButtonText (i18n::translate ("88 touches"));
    fitToggle.setButtonText (i18n::translate ("Ajuster au morceau"));

    scrollDownButton.setTooltip (i18n::translate ("Faire défiler le clavier vers les graves"));
    scrollUpButton.setTooltip (i18n::translate ("Faire défiler le clavier vers les aigus"));
    // Holding an arrow repeats its click after 400 ms, then every 150 ms.
    for (auto* arrow : { &scrollDownButton, &scrollUpButton })
        arrow->setRepeatSpeed (400, 150);
    fullKeyboardButton.setTooltip (i18n::translate ("Afficher tout le clavier, de La0 à Do8"));
    zoomSlider.setTooltip (i18n::translate ("Zoom : détail à gauche, clavier complet à droite"));
    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.setRange (keywindow::narrowest, keywindow::widest, 1.0);
    const auto ctrl = mv::keys::modifierText (juce::ModifierKeys::ctrlModifier);
    zoomOutButton.setTooltip (i18n::translateWithArgs ("Zoom arrière (%1 + molette)", { ctrl }));
    zoomInButton.setTooltip (i18n::translateWithArgs ("Zoom avant (%1 + molette)", { ctrl }));
    fitToggle.setTooltip (
        i18n::translate ("Cadre le clavier sur les notes du morceau, pour la ou les mains travaillées"));
    fitToggle.setColour (juce::ToggleButton::textColourId, theme::textOnDark);
    fitToggle.setToggleState (true, juce::dontSendNotification);
    rangeStrip.setTooltip (i18n::translate ("Partie visible du clavier : glisse pour faire défiler"));

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &keys, &rangeStrip, &zoomOutButton, &zoomInButton, &fullKeyboardButton, &scrollDownButton,
             &scrollUpButton, &zoomSlider, &fitToggle })
        addAndMakeVisible (child);

    zoomOutButton.onClick = [this] { stepZoom (-1); };
    zoomInButton.onClick = [this] { stepZoom (+1); };
    fullKeyboardButton.onClick = [this] { showFullKeyboard(); };
    scrollDownButton.onClick = [this] { scrollBy (-7.0); };
    scrollUpButton.onClick = [this] { scrollBy (7.0); };
    zoomSlider.onValueChange = [this] { sliderMoved (zoomSlider.getValue()); };
    fitToggle.onClick = [this] { fitToggled (fitToggle.getToggleState()); };
    rangeStrip.onScroll = [this] (double centre) { stripScrolled (centre); };
    keys.wheelHandler = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    { handleWheel (e, wheel); };
    // The keys cover much of the panel and receive the pointer events there; listening to them is
    // how the panel sees touches for pinching.
    keys.addMouseListener (this, false);

    updateControls();
}

KeyboardPanel::~KeyboardPanel() { keys.removeMouseListener (this); }

//==============================================================================
void KeyboardPanel::setUnderFallingNotes (bool under)
{
    // The keys hold their own copy of the flag and need a repaint, whereas the panel's copy
    // decides which side the bar is on and needs a new layout.
    if (keys.underFallingNotes != under)
    {
        keys.underFallingNotes = under;
        keys.repaint();
    }
    if (underFallingNotes != under)
    {
        underFallingNotes = under;
        resized();
    }
}

juce::Rectangle<float> KeyboardPanel::keyBoundsIn (const juce::Component& target, int note) const
{
    return target.getLocalArea (&keys, keys.getRectangleForKey (note));
}

// A low above high means there is no song range. With the fit mode off, frameSongRange() returns
// at once, so an empty range then leaves the target alone; a real range is centred at the
// learner's zoom instead of being framed.
void KeyboardPanel::setSongRange (int low, int high, bool animate)
{
    songLow = low;
    songHigh = high;
    hasSongRange = low <= high;
    if (fitToSong || !hasSongRange)
        frameSongRange (animate);
    else
    {
        target = keywindow::centreRange (low, high, zoomKeys);
        if (!animate)
            jumpToTarget();
        updateView();
    }
    // Framing changes the width: the slider and the zoom buttons must show it.
    updateControls();
}

void KeyboardPanel::setView (bool fit, int zoomWanted)
{
    zoomKeys = std::clamp (zoomWanted, 11, 52);
    fitToSong = fit;
    // Recording the value as already announced keeps a restored setting from being reported back
    // as a change by the learner.
    announcedZoom = zoomKeys;
    if (fitToSong)
        frameSongRange (false);
    else
    {
        target = keywindow::resizedAboutCentre (target, zoomKeys);
        jumpToTarget();
        updateView();
    }
    updateControls();
}

// Brings the expected keys into view without a glide. Remembering the pitches and clearing the
// pending follow stops advance() from treating the same notes as new.
void KeyboardPanel::snapToExpected()
{
    lastExpected = lesson->expectedPitches();
    followPending = false;
    followDelay = 0.0;
    if (!lastExpected.empty())
    {
        target = keywindow::keepVisible (target, lastExpected, 2.0);
        jumpToTarget();
    }
    updateView();
}

// Runs one animation step; seconds is the time since the last one. A change of expected notes only
// marks a follow as pending, so one that arrives during a pause or a pinch is carried out
// afterwards, with the latest notes.
void KeyboardPanel::advance (double seconds)
{
    auto expected = lesson->expectedPitches();
    if (expected != lastExpected)
    {
        lastExpected = std::move (expected);
        followPending = true;
    }
    followDelay = std::max (0.0, followDelay - seconds);
    if (followPending && followDelay <= 0.0 && !pinch.isPinching())
    {
        followPending = false;
        target = keywindow::keepVisible (target, lastExpected, 2.0);
    }

    if (differs (shown, target))
    {
        // Exponential easing gives the same motion at any frame rate: at 60 Hz, e is about 0.79,
        // so each frame covers some 21% of the remaining distance. Negative time is cut to 0,
        // since it would push the view away from its target.
        const double e = std::exp (-14.0 * std::max (seconds, 0.0));
        shown.start = target.start + (shown.start - target.start) * e;
        shown.width = target.width + (shown.width - target.width) * e;
        // The easing approaches its target without reaching it, so the last hundredth of a key is
        // skipped. A move of 7 keys ends after about half a second, and the layout work stops with
        // it.
        if (std::abs (shown.start - target.start) <= 0.01 && std::abs (shown.width - target.width) <= 0.01)
            shown = target;
        updateView();
    }
}

//==============================================================================
void KeyboardPanel::frameSongRange (bool animate)
{
    if (!fitToSong)
        return;
    // A default window is the full keyboard, used when there is no song to frame.
    target = hasSongRange ? keywindow::frameRange (songLow, songHigh) : Window{};
    if (!animate)
        jumpToTarget();
    updateView();
}

// Call it after changing target, with the width from before. Widths can be fractional, but whole
// keys are reported: 20.2 to 20.4 stays 20 and is silent, while 20.4 to 20.6 becomes 21. Leaving
// the fit mode is reported even if the rounded width is the same.
void KeyboardPanel::announceZoomChange (double previousWidth)
{
    if (std::abs (target.width - previousWidth) > 1e-6)
    {
        zoomKeys = (int) std::lround (target.width);
        bool announce = zoomKeys != announcedZoom;
        if (fitToSong)
        {
            fitToSong = false;
            announce = true;
        }
        if (announce)
        {
            announcedZoom = zoomKeys;
            if (onZoomChanged)
                onZoomChanged();
        }
    }
    updateControls();
}

// Resizes first and then shifts the window to keep the expected notes in view. There is no jump
// here, so advance() animates the step; sliderMoved() does jump, to stay under the thumb.
void KeyboardPanel::stepZoom (int direction)
{
    const double previous = target.width;
    const auto resized =
        keywindow::resizedAboutCentre (target, keywindow::stepZoom (target.width, direction));
    target = keywindow::keepVisible (resized, lesson->expectedPitches(), 2.0);
    announceZoomChange (previous);
    updateView();
}

void KeyboardPanel::sliderMoved (double value)
{
    const double previous = target.width;
    const auto resized = keywindow::resizedAboutCentre (target, value);
    target = keywindow::keepVisible (resized, lesson->expectedPitches(), 2.0);
    announceZoomChange (previous);
    jumpToTarget();
    updateView();
}

void KeyboardPanel::showFullKeyboard()
{
    fitToSong = false;
    zoomKeys = 52;
    // Setting both windows shows the result at once, with nothing left for advance() to animate.
    target = shown = Window{};
    updateControls();
    updateView();
    announcedZoom = 52;
    if (onZoomChanged)
        onZoomChanged();
}

// Switching on glides to the song's frame. Switching off keeps the present view and adopts its
// width as the learner's zoom, so 23.6 keys become 24.
void KeyboardPanel::fitToggled (bool on)
{
    if (on == fitToSong)
        return;
    fitToSong = on;
    if (on)
        frameSongRange (true);
    else
        zoomKeys = (int) std::lround (target.width);
    updateControls();
    announcedZoom = zoomKeys;
    if (onZoomChanged)
        onZoomChanged();
}

// Moves from target, not from shown, so repeated clicks during a glide add up. The pause holds
// back the automatic follow, which could otherwise undo the scroll at once; seven white keys make
// an octave.
void KeyboardPanel::scrollBy (double whiteKeys)
{
    followDelay = followPause;
    target = keywindow::clampWindow ({ target.start + whiteKeys, target.width });
    updateView();
}

void KeyboardPanel::stripScrolled (double centre)
{
    followDelay = followPause;
    target = keywindow::centredOn (target, centre);
    jumpToTarget();
    updateView();
}

// x is in panel coordinates and becomes a fraction of the width, so the zoom is anchored at the
// pointer. max() avoids a division by zero before the first layout. Plain scrolling pauses the
// follow, while zooming leaves the delay as it is.
void KeyboardPanel::wheelAt (float x, double deltaX, double deltaY, bool zoomWithCtrl)
{
    if (zoomWithCtrl)
    {
        const double previous = target.width;
        target = keywindow::zoomAbout (target, x / (double) std::max (getWidth(), 1),
                                       keywindow::wheelZoomFactor (deltaY));
        announceZoomChange (previous);
    }
    else
    {
        followDelay = followPause;
        target = keywindow::wheelScroll (target, deltaX, deltaY);
    }
    jumpToTarget();
    updateView();
}

void KeyboardPanel::magnifyAt (float x, double scale)
{
    const double previous = target.width;
    target = keywindow::zoomAbout (target, x / (double) std::max (getWidth(), 1), scale);
    announceZoomChange (previous);
    jumpToTarget();
    updateView();
}

void KeyboardPanel::touchDown (int touch, juce::Point<float> position)
{
    pinch.down (touch, position, target);
}

// The first finger may already have pressed a key when the second one turns the touch into a
// pinch. The keys are then locked and sounding notes released on every channel (0 stands for all),
// so that none hangs while zooming.
void KeyboardPanel::touchMoved (int touch, juce::Point<float> position)
{
    const auto move = pinch.move (touch, position, (float) getWidth());
    if (move.started)
    {
        keys.inputLocked = true;
        keyboardState.allNotesOff (0);
    }
    if (move.zoom)
    {
        const double previous = target.width;
        target = *move.zoom;
        announceZoomChange (previous);
        jumpToTarget();
        updateView();
    }
}

// The keys stay locked until up() reports true; the follow then waits, so the view does not move
// away right after the gesture.
void KeyboardPanel::touchUp (int touch)
{
    if (pinch.up (touch))
    {
        followDelay = followPause;
        keys.inputLocked = false;
    }
}

void KeyboardPanel::handleWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The keys component is shifted and usually wider than the panel, so its own x would give the
    // wrong zoom anchor.
    wheelAt (e.getEventRelativeTo (this).position.x, wheel.deltaX, wheel.deltaY, e.mods.isCtrlDown());
}

void KeyboardPanel::mouseDown (const juce::MouseEvent& e)
{
    // Events from the panel's own background and from a mouse are ignored here; only touches on
    // the keys can form a pinch.
    if (e.eventComponent == &keys && e.source.isTouch())
        touchDown (e.source.getIndex(), e.getEventRelativeTo (this).position);
}

void KeyboardPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == &keys && e.source.isTouch())
        touchMoved (e.source.getIndex(), e.getEventRelativeTo (this).position);
}

void KeyboardPanel::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &keys && e.source.isTouch())
        touchUp (e.source.getIndex());
}

void KeyboardPanel::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    magnifyAt (e.getEventRelativeTo (this).position.x, scale);
}

//==============================================================================
void KeyboardPanel::updateView()
{
    const int width = getWidth(), height = getHeight();
    if (width > 0 && height - barHeight > 0)
    {
        const double k = width / shown.width;
        keys.setKeyWidth ((float) k);
        keys.setBlackNoteWidthProportion (0.6f);
        keys.setBlackNoteLengthProportion (0.64f);
        // Keys keep a height of 5.5 widths until the space beside the bar runs out.
        const int keysHeight = std::min ((int) std::lround (5.5 * k), height - barHeight);
        keys.setBounds ((int) std::lround (-shown.start * k), underFallingNotes ? 0 : height - keysHeight,
                        (int) std::ceil (52.0 * k), keysHeight);

        using keywindow::whiteKeyIndex;
        rangeStrip.setView (shown.start, shown.width, hasSongRange,
                            hasSongRange ? whiteKeyIndex (songLow) : 0.0,
                            hasSongRange ? whiteKeyIndex (songHigh) + 1.0 : 0.0);
        // The arrows look at target, so they go grey as soon as a glide is bound for the end, not
        // when it arrives.
        scrollDownButton.setEnabled (target.start > 0.01);
        scrollUpButton.setEnabled (target.start + target.width < 51.99);
    }
}

void KeyboardPanel::updateControls()
{
    fitToggle.setToggleState (fitToSong, juce::dontSendNotification);
    // The slider holds whole keys. A notification would call sliderMoved() with the rounded value
    // and change a fractional width.
    zoomSlider.setValue (target.width, juce::dontSendNotification);
    if (onViewChanged)
        onViewChanged();
    zoomInButton.setEnabled (target.width > 11.5);
    zoomOutButton.setEnabled (target.width < 51.5);
}

// Lays out the bar from the right, then from the left, and gives the strip what remains. Each
// helper cuts its width to the space left, so controls shrink to nothing in a narrow panel instead
// of overlapping.
void KeyboardPanel::resized()
{
    const int width = getWidth(), height = getHeight();
    const int bar = std::min (barHeight, height);
    const int barTop = underFallingNotes ? height - bar : 0;
    const int y = barTop + 5, h = std::max (bar - 10, 0);

    int left = 0, right = width;
    const auto remaining = [&] { return std::max (right - left, 0); };
    const auto fromRight = [&] (juce::Component& c, int w)
    {
        w = std::min (w, remaining());
        c.setBounds (right - w, y, w, h);
        right -= w;
    };
    const auto fromLeft = [&] (juce::Component& c, int w)
    {
        w = std::min (w, remaining());
        c.setBounds (left, y, w, h);
        left += w;
    };
    const auto gapRight = [&] (int gap) { right -= std::min (gap, remaining()); };
    const auto gapLeft = [&] (int gap) { left += std::min (gap, remaining()); };

    // The label's length depends on the language, so the toggle is sized from its text, within
    // limits.
    const auto textWidth = mv::text::lineWidth (juce::Font (15.0f), fitToggle.getButtonText());
    fromRight (fitToggle, std::clamp ((int) std::ceil (textWidth) + 36, 130, 320));
    gapRight (8);
    fromRight (zoomInButton, 30);
    gapRight (4);
    fromRight (zoomOutButton, 30);
    gapRight (8);
    fromRight (zoomSlider, std::clamp (remaining() / 4, 40, 120));
    gapRight (8);
    // At exactly 292 pixels, the button and its gap take 104 and the left arrow 34, which leaves
    // 154 and so a strip of 120. Below that the button gives way first.
    fullKeyboardButton.setVisible (remaining() >= 292);
    if (fullKeyboardButton.isVisible())
    {
        fromRight (fullKeyboardButton, 92);
        gapRight (12);
    }

    fromLeft (scrollDownButton, 30);
    gapLeft (4);
    // 34 keeps room for the gap and the right arrow; a strip under 60 pixels is hidden.
    const int stripWidth = std::min (remaining() - 34, 640);
    rangeStrip.setVisible (stripWidth >= 60);
    if (rangeStrip.isVisible())
    {
        fromLeft (rangeStrip, stripWidth);
        gapLeft (4);
    }
    fromLeft (scrollUpButton, 30);

    updateView();
}
} // namespace mv
