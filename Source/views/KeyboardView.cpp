/*
 * Paints the piano keys from the lesson's state and filters the mouse input that reaches them.
 * Each paint first refreshes the expected notes, the hands in use and the improvisation flags,
 * then lets the framework call drawWhiteNote and drawBlackNote, which read those values. Both ask
 * keyFillColour for the fill, then add either the captions of an expected note or the plain key
 * badge, and a cross on a wrong key if the palette needs one. The refresh must come before the
 * framework's paint, or the keys would show the previous state.
 */
#include "KeyboardView.h"
#include "song/MidiKey.h"

#include "ColourContrast.h"
#include "KeyCaptions.h"
#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "look/Theme.h"
#include "song/Accidentals.h"
#include "text/ScriptText.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
constexpr double wrongFlashSeconds = 0.5;

const juce::Colour handMarkFill (0xff15171c);

struct BadgeStyle
{
    juce::Colour fill, outline, text;
};

BadgeStyle badgeStyle (bool light)
{
    if (light)
        return { juce::Colour (0xfff4f5f7), juce::Colour (0xff9da1ab), theme::ink };
    return { juce::Colour (0xff4a4e57), juce::Colour (0xff767b86), juce::Colours::white };
}

/** Perceived brightness, 0 to 1, of the colour's components (alpha ignored). */
double perceivedBrightness (juce::Colour c)
{
    // The weights add up to 1, so white gives 1 and black gives 0.
    const double r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}

// Graphics::drawRect with a float thickness fills its four sides as one rectangle list, which
// the software renderer turns into an edge table over the whole key: a third of a paint.
// Four plain rectangles draw the same sides at a fraction of the cost.
void drawOutline (juce::Graphics& g, juce::Rectangle<float> r, float t)
{
    // The top and bottom sides own the corners; the vertical sides start t lower and are 2t
    // shorter, so no corner is filled twice.
    g.fillRect (r.getX(), r.getY(), r.getWidth(), t);
    g.fillRect (r.getX(), r.getBottom() - t, r.getWidth(), t);
    g.fillRect (r.getX(), r.getY() + t, t, r.getHeight() - 2.0f * t);
    g.fillRect (r.getRight() - t, r.getY() + t, t, r.getHeight() - 2.0f * t);
}

// The same shape as fillRoundedRectangle (body, corner) for an opaque colour, with only the
// rounded bottom going through a path: the top corners lie above the keyboard.
void fillKeyBody (juce::Graphics& g, juce::Rectangle<float> body, float corner)
{
    // The split below needs room for a rounded piece two corners high plus a plain part above it.
    // With a corner of 2.5, bodies up to 10 pixels high are drawn in one go.
    if (body.getHeight() <= 4.0f * corner)
    {
        g.fillRoundedRectangle (body, corner);
        return;
    }
    // The plain part ends one corner above the bottom while the rounded piece starts two corners
    // above it. This overlap hides the piece's upper rounded corners, and is why the colour must
    // be opaque.
    g.fillRect (body.withTrimmedBottom (corner));
    g.fillRoundedRectangle (body.withTop (body.getBottom() - 2.0f * corner), corner);
}
} // namespace

KeyboardView::KeyboardView (juce::MidiKeyboardState& state, const Lesson& lessonShown)
    : juce::MidiKeyboardComponent (state, horizontalKeyboard)
    , lesson (&lessonShown)
    , palette (&keycolours::defaultPalette())
{
    // The program plays notes from the computer keyboard through its own layer.
    setKeyPressBaseOctave (5);
    clearKeyMappings();
    setScrollButtonsVisible (false);
    setAvailableRange (lowestKey, highestKey);
    setColour (keySeparatorLineColourId, juce::Colour (separatorColour));

    // The framework paints the background in the white-key colour before the keys; a plain
    // white key then needs no fill of its own, which saves a third of a paint. Its top shadow
    // would show through such keys, and every key covers it anyway: none.
    setColour (whiteNoteColourId, juce::Colour (whiteKeyBase));
    setColour (shadowColourId, juce::Colours::transparentBlack);

    // The order follows the lesson's hand numbers, 0 right, 1 left and 2 pedal, because
    // drawExpectedCaptions uses the hand as the index.
    handMarks = { i18n::translate ("MD"), i18n::translate ("MG"), i18n::translate ("P") };
}

void KeyboardView::setWatchingKeys (bool watching)
{
    // The framework's keyboard keeps its timer as a private base: a C-style cast is the one way
    // to reach it. The framework only ever runs it at this rate.
    auto& looks = (juce::Timer&) *this;
    // The timer is started only when it is stopped: starting a running timer resets its countdown,
    // so frequent calls could keep postponing the next look.
    if (!watching)
        looks.stopTimer();
    else if (!looks.isTimerRunning())
        looks.startTimerHz (20);
}

void KeyboardView::setAppNote (int note, bool on)
{
    // Only the flag changes here; the key shows it at the next repaint, which the caller has to
    // request.
    if (isMidiKey (note))
        soundedKeys[(size_t) note] = on;
}

bool KeyboardView::handMarksWanted (SongHands hands, int practisedHands)
{
    if (practisedHands != Lesson::practiseBothHands && practisedHands != Lesson::practiseHandsAndPedals)
        return false;
    // A song with right-hand and pedal notes counts 1 when both hands are practised, so no marks
    // are drawn, and 2 with hands and pedals, so they are.
    const bool countPedal = practisedHands == Lesson::practiseHandsAndPedals;
    const int count = (hands.right ? 1 : 0) + (hands.left ? 1 : 0) + (countPedal && hands.pedal ? 1 : 0);
    return count >= 2;
}

//==============================================================================
void KeyboardView::refreshSongHands()
{
    // The notes are walked again only when the revision differs, so any change to the song's notes
    // must also change songRevision or the hand marks go stale.
    if (songHandsRevision == lesson->songRevision)
        return;
    songHandsRevision = lesson->songRevision;

    songHands = {};
    for (const auto& note : lesson->song.notes)
    {
        songHands.right |= note.hand == 0;
        songHands.left |= note.hand == 1;
        songHands.pedal |= note.hand == 2;
        // Once all three are found, the remaining notes cannot change the result.
        if (songHands.right && songHands.left && songHands.pedal)
            break;
    }
}

void KeyboardView::refreshImproFlags()
{
    // Cleared before the early return, so that flags from an earlier improvisation do not remain
    // on a song without a frame.
    improAllowed.fill (false);
    improAccent.fill (false);
    if (lesson->song.improFrame == nullptr)
        return;

    const auto& frame = lesson->frame;
    // A negative position is read as beat 0.
    for (int pitch : frame.allowedNotes (std::max (lesson->position, 0.0)))
    {
        // The range test comes first because the pitch is used as an index into the 128 flags
        // below.
        if (!isMidiKey (pitch) || !lesson->isFreeKey (pitch, false))
            continue;
        improAllowed[(size_t) pitch] = true;
        // Accents are compared by pitch modulo 12, so an accent of 4 marks 52, 64 and 76 alike
        // when they are allowed.
        if (std::find (frame.accents.begin(), frame.accents.end(), pitch % 12) != frame.accents.end())
            improAccent[(size_t) pitch] = true;
    }
}

void KeyboardView::paint (juce::Graphics& g)
{
    // severalHands is computed from songHands, so the hands must be refreshed before it.
    expectedNow = lesson->expectedNotes();
    refreshSongHands();
    severalHands = handMarksWanted (songHands, lesson->hands);
    refreshImproFlags();
    juce::MidiKeyboardComponent::paint (g);
}

//==============================================================================
const Lesson::ExpectedNote* KeyboardView::findExpected (int note) const
{
    // The first match wins when a pitch is expected twice. The pointer refers into expectedNow and
    // is valid only until the next paint replaces that list.
    for (const auto& e : expectedNow)
        if (e.pitch == note)
            return &e;
    return nullptr;
}

bool KeyboardView::flashesWrong (int note) const
{
    return lesson->lastWrongPitch == note && lesson->secondsSinceWrong < wrongFlashSeconds;
}

bool KeyboardView::isHeld (int note) const { return isMidiKey (note) && lesson->heldKeys[(size_t) note]; }

// The first rule that applies wins: wrong flash, held key, pressed improvisation key, expected
// note, then the sounded and allowed tints. An expected key therefore changes from its palette
// colour to the held colour once the lesson counts it as held, and a wrong flash hides both.
juce::Colour KeyboardView::keyFillColour (int note, bool white, bool isDown,
                                          const Lesson::ExpectedNote* expected) const
{
    const juce::Colour base (white ? whiteKeyBase : blackKeyBase);

    if (flashesWrong (note))
        return theme::danger;

    if (isHeld (note))
    {
        // An empty answer from the provider falls through to the ordinary held colour.
        if (underFallingNotes && hitColourProvider)
            if (auto colour = hitColourProvider (note))
                return *colour;
        return theme::success;
    }

    // A pressed free key is judged on two points: a note outside the frame gets the warning
    // colour, an allowed note on the grid the full success colour, and an allowed note off the
    // grid a 45% blend.
    if (isDown && lesson->song.improFrame != nullptr && lesson->isFreeKey (note, false))
    {
        const double beat = std::max (lesson->position, 0.0);
        if (!lesson->frame.allowsNote (note, beat))
            return theme::warning;
        if (lesson->frame.isOnGrid (beat))
            return theme::success;
        return base.interpolatedWith (theme::success, 0.45f);
    }

    if (expected != nullptr)
        return keycolours::colourFor (*palette, note, expected->hand, expected->finger,
                                      keycolours::keyContextFor (lesson->song.keyFifths, false));

    // With the falling notes above the keys, these tints are left out and such keys keep their
    // base colour.
    if (!underFallingNotes && isMidiKey (note))
    {
        if (soundedKeys[(size_t) note])
            return theme::mutedOnDark;
        // Accents are tested first because each accented key is also flagged as allowed; the other
        // order would never show them.
        if (improAccent[(size_t) note])
            return base.interpolatedWith (theme::accent, white ? 0.3f : 0.45f);
        if (improAllowed[(size_t) note])
            return base.interpolatedWith (theme::success, white ? 0.16f : 0.3f);
    }

    // The exact base colour also serves as a signal: the draw methods compare against it to
    // recognise a plain key, so a slightly different shade here would lose the pressed tint.
    return base;
}

//==============================================================================
void KeyboardView::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                  juce::Colour, juce::Colour)
{
    const auto* expected = findExpected (note);
    auto colour = keyFillColour (note, true, isDown, expected);
    // No rule coloured this key, yet it is down, for example pressed with the mouse without the
    // lesson holding it.
    if (isDown && colour == juce::Colour (whiteKeyBase))
        colour = theme::success.withAlpha (0.6f);

    // A key in the base colour relies on the white background already painted, so
    // whiteNoteColourId must stay equal to whiteKeyBase.
    if (colour != juce::Colour (whiteKeyBase))
    {
        g.setColour (colour);
        g.fillRect (area);
    }
    g.setColour (juce::Colour (separatorColour));
    drawOutline (g, area, 0.8f);

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float blackLength = getBlackNoteLength();
    const bool wrong = flashesWrong (note);

    // The cross is placed below the black keys and ends 14 pixels above the bottom. On a key too
    // short for that the height becomes 0 and drawWrongKeyCross draws nothing.
    if (wrong && keycolours::needsWrongNoteCross (*palette))
        drawWrongKeyCross (g, { x, y + blackLength, w, std::max (h - blackLength - 14.0f, 0.0f) });

    // Captions show only while the note is still to be played; once the key is held or flashes
    // wrong, the plain badge and C name return.
    if (expected != nullptr && !wrong && !isHeld (note))
    {
        drawExpectedCaptions (g, area, 1.0f, y + blackLength, note, *expected, colour);
        return;
    }

    drawKeyCaptionBadge (g, { x, y + blackLength, w, h - blackLength }, note, true);

    const auto text = getWhiteNoteText (note);
    if (text.isNotEmpty())
    {
        // The font follows the key width up to a limit: a 20-pixel key gives 9, and from about 29
        // pixels it stays at 13.
        g.setFont (juce::Font (std::min (0.45f * w, 13.0f)));
        g.setColour (perceivedBrightness (colour) > 0.75 ? theme::mutedInk : juce::Colours::white);
        mv::text::drawText (g, text, juce::Rectangle<float> (x, y, w, std::max (h - 4.0f, 0.0f)),
                            juce::Justification::centredBottom, true);
    }
}

void KeyboardView::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool,
                                  juce::Colour)
{
    const auto* expected = findExpected (note);
    auto colour = keyFillColour (note, false, isDown, expected);
    // This tint has to be opaque, unlike the one on white keys, because fillKeyBody overlaps two
    // fills.
    if (isDown && colour == juce::Colour (blackKeyBase))
        colour = theme::success;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The body starts 3 pixels above the key area so that its upper corners, rounded by 2.5, fall
    // outside the keyboard.
    const juce::Rectangle<float> body (x, y - 3.0f, w, h + 3.0f);

    g.setColour (colour);
    fillKeyBody (g, body, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (x + 0.2f * w, y, 1.5f, 0.85f * h);

    const bool wrong = flashesWrong (note);
    if (wrong && keycolours::needsWrongNoteCross (*palette))
        drawWrongKeyCross (g, { x, y + 0.1f * h, w, 0.8f * h });

    if (expected != nullptr && !wrong && !isHeld (note))
        drawExpectedCaptions (g, body, 2.5f, y, note, *expected, colour);
    else
        drawKeyCaptionBadge (g, area, note, false);
}

//==============================================================================
void KeyboardView::drawExpectedCaptions (juce::Graphics& g, juce::Rectangle<float> key, float corner,
                                         float contentTop, int note, const Lesson::ExpectedNote& expected,
                                         juce::Colour keyColour)
{
    keycaptions::ExpectedCaptionRequest request;
    // The note is used as an index unchecked; it must be a MIDI key, as the notes of the available
    // range are.
    request.caption = keyCaptions[(size_t) note];
    request.underFallingNotes = underFallingNotes;
    // A palette can require names even when the learner has switched them off.
    if (showNoteNames || palette->showNoteNames)
        request.name = i18n::spelledNoteName (
            note, pitchAlteration (note, expected.alteration, preferFlats, (NoteWriting) noteWriting));
    // The clamp keeps an unexpected hand number from reading outside the three marks.
    if (severalHands)
        request.handMark = handMarks[(size_t) std::clamp (expected.hand, 0, 2)];
    if (showFingers)
        request.finger = expected.finger;

    // The request says what is wanted; the has... flags of the layout decide what is drawn.
    const auto layout = keycaptions::layoutExpectedCaptions (key, corner, contentTop, request);
    const auto edge = keycolours::edgeColour (keyColour);

    g.setColour (edge);
    g.drawRoundedRectangle (layout.outline, layout.corner, 2.0f);

    drawBadge (g, layout.badge, request.caption, contentTop > key.getY());

    if (layout.hasName)
    {
        g.setFont (keycaptions::nameFont (layout.nameSize));
        g.setColour (keycolours::textColourOn (keyColour));
        mv::text::drawText (g, request.name, layout.nameBox, juce::Justification::centred, false);
    }

    if (layout.hasHandMark)
    {
        g.setColour (handMarkFill.withAlpha (0.78f));
        g.fillRoundedRectangle (layout.handMarkBox, 6.5f);
        g.setColour (juce::Colours::white);
        g.setFont (keycaptions::handMarkFont());
        mv::text::drawText (g, request.handMark, layout.handMarkBox, juce::Justification::centred, false);
    }

    if (layout.hasFinger)
    {
        g.setColour (juce::Colours::white.withAlpha (0.94f));
        g.fillEllipse (layout.disc);
        g.setColour (edge);
        // Half the 1.5-pixel stroke lies on each side of its path, so reducing by 0.75 keeps the
        // ring inside the disc.
        g.drawEllipse (layout.disc.reduced (0.75f), 1.5f);
        g.setColour (theme::ink);
        g.setFont (keycaptions::fingerFont (layout.disc.getWidth()));
        mv::text::drawText (g, juce::String (request.finger), layout.disc, juce::Justification::centred,
                            false);
    }
}

float KeyboardView::drawKeyCaptionBadge (juce::Graphics& g, juce::Rectangle<float> area, int note, bool light)
{
    if (!isMidiKey (note))
        return 0.0f;
    const auto& caption = keyCaptions[(size_t) note];
    const auto badge = keycaptions::layoutBadge (area, caption);
    drawBadge (g, badge, caption, light);
    return badge.usedHeight;
}

void KeyboardView::drawBadge (juce::Graphics& g, const keycaptions::Badge& badge, const juce::String& caption,
                              bool light)
{
    if (!badge.shown)
        return;

    const auto style = badgeStyle (light);
    g.setColour (style.fill);
    g.fillRoundedRectangle (badge.box, 3.0f);
    g.setColour (style.outline);
    g.drawRoundedRectangle (badge.box, 3.0f, 1.0f);
    g.setColour (style.text);
    g.setFont (keycaptions::badgeFont());
    mv::text::drawText (g, caption, badge.box, juce::Justification::centred, false);
}

void KeyboardView::drawWrongKeyCross (juce::Graphics& g, juce::Rectangle<float> area)
{
    // This is half the side of the cross. An area of 24 by 100 gives 7.68, limited by the width;
    // below 3, reached at widths under about 9.4, no cross is drawn.
    const float e = std::min ({ 0.32f * area.getWidth(), 0.32f * area.getHeight(), 22.0f });
    if (e < 3.0f)
        return;

    const auto c = area.getCentre();
    const juce::Line<float> down (c.x - e, c.y - e, c.x + e, c.y + e);
    const juce::Line<float> up (c.x - e, c.y + e, c.x + e, c.y - e);

    // The wide dark lines come first and the white ones half as wide go on top, leaving 1.75
    // pixels of dark on each side so that the cross stands out on any fill.
    g.setColour (theme::ink.withAlpha (0.85f));
    g.drawLine (down, 7.0f);
    g.drawLine (up, 7.0f);
    g.setColour (juce::Colours::white);
    g.drawLine (down, 3.5f);
    g.drawLine (up, 3.5f);
}

//==============================================================================
void KeyboardView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Without a handler the move is dropped, since the base class is not called.
    if (wheelHandler)
        wheelHandler (e, wheel);
}

bool KeyboardView::mouseDownOnKey (int note, const juce::MouseEvent& e)
{
    // Returning false tells the framework not to play the note. While locked, the base class is
    // not asked at all.
    return !inputLocked && juce::MidiKeyboardComponent::mouseDownOnKey (note, e);
}

bool KeyboardView::mouseDraggedToKey (int note, const juce::MouseEvent& e)
{
    return !inputLocked && juce::MidiKeyboardComponent::mouseDraggedToKey (note, e);
}

juce::String KeyboardView::getWhiteNoteText (int note)
{
    // Only the Cs are named: 60 gives octave 60 / 12 - 1 = 4. The sign test is needed because -12
    // % 12 is also 0.
    if (note < 0 || note % 12 != 0)
        return {};
    return pitchName (note) + juce::String (note / 12 - 1);
}
} // namespace mv
