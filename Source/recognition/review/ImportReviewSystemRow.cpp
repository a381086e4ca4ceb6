/*
 * Draws one system of the review: its keep toggle, its picture and the notes read from it on two
 * small staves. The constructor derives the toggle's first state from the system, and paint()
 * stacks the picture above the staves, or an error text in their place. The vertical measures here
 * must agree with ImportReview::resized(), which uses pictureHeight() to size the row. Notes are
 * placed by diatonic position, a count of staff steps that diatonicPosition() derives from the
 * pitch.
 */
#include "ImportReview.h"

#include "i18n/Translation.h"
#include "look/MirroredLayout.h"
#include "look/Theme.h"
#include "text/ScriptText.h"

#include <algorithm>
#include <cmath>

namespace mv
{
namespace
{
/** Diatonic steps of the twelve pitch classes from C. */
constexpr int stepOfPitchClass[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
// Black keys are written as sharps throughout: pitch 61 sits on the step of C with a "#" before
// it.
constexpr bool isSharp[12] = {
    false, true, false, true, false, false, true, false, true, false, true, false
};

/** Middle C, pitch 60, is 28. */
int diatonicPosition (int pitch)
{
    // The remainder is taken twice because % keeps the sign in C++: pitch -1 gives 11, not -1, and
    // so stays inside the table.
    const int pitchClass = ((pitch % 12) + 12) % 12;
    // Rounds down for negative pitches too. Pitch 64 is octave 5, step 2, so 2 + 35 - 7 = 30, the
    // upper staff's bottom line; pitch 43 gives 4 + 21 - 7 = 18, the lower one's.
    const int octave = pitch >= 0 ? pitch / 12 : (pitch - 11) / 12;
    return stepOfPitchClass[pitchClass] + 7 * octave - 7;
}

// Neighbouring lines are two diatonic steps apart, so one step is 4 pixels; paintNotes() uses that
// 4 directly, and the two must change together.
constexpr int lineGap = 8;
constexpr int upperBottomOffset = 44;  // the upper staff's bottom line (E4), from the area's top
constexpr int lowerBottomOffset = 100; // the lower staff's bottom line (G2)
constexpr int upperBottomPosition = 30;
constexpr int lowerBottomPosition = 18;
} // namespace

// Keeps the address of `s`, not a copy, so the system must stay in place for as long as the row
// exists.
ImportReview::SystemRow::SystemRow (const FoundSystem& s, int index, std::function<void()> onChange)
    : system (&s)
{
    keepToggle.setButtonText (i18n::translateWithArgs (
        "Garder le système %1 (page %2)", { juce::String (index + 1), juce::String (s.page + 1) }));
    // A system with an error starts unticked and can't be ticked, so it is not among the kept
    // ones. One that was read but holds no notes starts unticked too, yet the learner may tick it.
    keepToggle.setToggleState (s.error.isEmpty() && !s.song.notes.empty(), juce::dontSendNotification);
    keepToggle.setEnabled (s.error.isEmpty());
    keepToggle.onClick = std::move (onChange);
    keepToggle.setColour (juce::ToggleButton::textColourId, theme::ink);
    keepToggle.setColour (juce::ToggleButton::tickColourId, theme::ink);
    keepToggle.setColour (juce::ToggleButton::tickDisabledColourId, theme::mutedInk);
    addAndMakeVisible (keepToggle);
}

int ImportReview::SystemRow::pictureHeight (const juce::Image& picture, int width)
{
    if (!picture.isValid())
        return 0;
    // Calculated in double to keep the fraction: at a width of 860, a picture of 1600 by 200 gives
    // 107.5, so 108, and one of 1600 by 400 gives 215, cut to 160.
    const auto scaled = (double) picture.getHeight() * width / std::max (picture.getWidth(), 1);
    return std::min (160, (int) std::lround (scaled));
}

const juce::Image& ImportReview::SystemRow::displayImage()
{
    // Without a picture this returns the empty cached image; once converted, later paints reuse
    // the cache.
    if (cachedImage.isValid() || !system->image.isValid())
        return cachedImage;

    // Byte by byte: JUCE reads a single-channel image as alpha, so its own conversion would
    // turn the grey picture into a black one.
    const auto& picture = system->image;
    // Left uncleared because the loop writes every pixel.
    juce::Image colour (juce::Image::RGB, picture.getWidth(), picture.getHeight(), false);
    const juce::Image::BitmapData in (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (colour, juce::Image::BitmapData::writeOnly);
    const bool grey = picture.getFormat() == juce::Image::SingleChannel;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            const auto v = grey ? in.getLinePointer (y)[x]
                                : (juce::uint8) (int) (in.getPixelColour (x, y).getBrightness() * 255.0f);
            out.setPixelColour (x, y, juce::Colour (v, v, v));
        }
    cachedImage = colour;
    return cachedImage;
}

// Ends at 28, just above the 30 where paint() starts the picture.
void ImportReview::SystemRow::resized() { keepToggle.setBounds (0, 2, getWidth(), 26); }

void ImportReview::SystemRow::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (theme::paper);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    int top = 30;
    int room = std::max (h - 30, 0);
    if (system->image.isValid())
    {
        // Uses the same height as the layout, but never more than the row has left.
        const int drawn = std::min (pictureHeight (system->image, w), room);
        g.setOpacity (isKept() ? 1.0f : 0.35f);
        g.drawImageWithin (displayImage(), 0, top, w, drawn,
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        g.setOpacity (1.0f);
        top += drawn;
        room -= drawn;
    }

    const int gap = std::min (room, 8);
    // With the row height set by ImportReview::resized(), 140 remain below the picture: a gap of
    // 8, then the staves limited to 120. In a smaller row the sizes stop at 0 instead of turning
    // negative.
    const juce::Rectangle<int> notes (8, top + gap, std::max (w - 16, 0),
                                      std::max (std::min (room - gap, 120), 0));
    if (system->error.isNotEmpty())
    {
        g.setColour (theme::danger);
        g.setFont (15.0f);
        text::drawFittedText (g, i18n::translateWithArgs ("Système illisible : %1", { system->error }), notes,
                              layout::mirror (juce::Justification::centredLeft), 2);
        return;
    }
    paintNotes (g, notes);
}

void ImportReview::SystemRow::paintNotes (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const float x = (float) area.getX(), y = (float) area.getY();
    const float right = (float) area.getRight();
    const float staffLeft = x + 30.0f;
    const float upperBottom = y + upperBottomOffset, lowerBottom = y + lowerBottomOffset;

    g.setColour (theme::faintInk);
    // Five lines going up from each bottom line: the upper staff covers 12 to 44 in the area, the
    // lower one 68 to 100.
    for (const float bottom : { upperBottom, lowerBottom })
        for (int line = 0; line < 5; ++line)
            g.drawHorizontalLine ((int) (bottom - line * lineGap), staffLeft, right);

    g.setColour (theme::mutedInk);
    g.setFont (13.0f);
    text::drawText (g, i18n::translate ("MD"), juce::Rectangle<float> (x, upperBottom - 22, 28, 16),
                    juce::Justification::centredLeft);
    text::drawText (g, i18n::translate ("MG"), juce::Rectangle<float> (x, lowerBottom - 22, 28, 16),
                    juce::Justification::centredLeft);

    const auto& song = system->song;
    if (song.notes.empty())
    {
        g.setColour (theme::danger);
        text::drawText (g, i18n::translate ("Aucune note reconnue"), area, juce::Justification::centred);
        return;
    }

    // At least one beat, so the scale below never divides by zero.
    const double length = std::max (song.lengthInBeats(), 1.0);
    // The 12 is a margin of 6 at each end; `noteLeft` adds the left one.
    const double scale = (right - staffLeft - 12.0) / length;
    const double noteLeft = staffLeft + 6.0;

    const double beatsPerBar = std::max (song.beatsPerBar(), 1.0);
    g.setColour (theme::faintInk.withAlpha (0.6f));
    // Bar lines fall strictly inside the music: 8 beats in bars of 4 give a single line, at beat
    // 4.
    for (int k = 1; k * beatsPerBar < length; ++k)
        g.drawVerticalLine ((int) (k * beatsPerBar * scale + noteLeft), upperBottom - 32, lowerBottom);

    g.setFont (12.0f);
    for (const auto& note : song.notes)
    {
        const bool upper = note.hand == 0;
        const auto colour = upper ? theme::accent : theme::success;
        const float bottom = upper ? upperBottom : lowerBottom;
        const int bottomPosition = upper ? upperBottomPosition : lowerBottomPosition;
        const int position = diatonicPosition (note.pitch);
        const float cx = (float) (note.start * scale + noteLeft);
        // Higher positions move up, 4 pixels a step: pitch 67 has position 32, so it sits 8 above
        // the upper bottom line, on the second line.
        const float cy = bottom - (float) (position - bottomPosition) * 4.0f;

        g.setColour (theme::faintInk);
        // Ledger lines below the staff, one per two steps from the first line position under it.
        // Middle C, at 28, gets one; 26 gets two; 29 hangs just under the staff and gets none.
        if (position <= bottomPosition - 2)
            for (int i = 0, n = (bottomPosition - 2 - position) / 2 + 1; i < n; ++i)
                g.drawHorizontalLine ((int) (bottom + lineGap * (i + 1)), cx - 7, cx + 7);
        // The top line is 8 steps above the bottom one, so the first ledger line above is at 10
        // steps, or 40 pixels.
        if (position >= bottomPosition + 10)
            for (int i = 0, n = (position - bottomPosition - 10) / 2 + 1; i < n; ++i)
                g.drawHorizontalLine ((int) (bottom - 40 - lineGap * i), cx - 7, cx + 7);

        g.setColour (colour.withAlpha (0.25f));
        // The bar shows the note's length. It stops 2 pixels early so that repeated notes stay
        // apart, and is at least 2 wide so that very short ones remain visible.
        g.fillRect (cx, cy - 1.5f, (float) std::max (note.length * scale - 2.0, 2.0), 3.0f);
        g.setColour (colour);
        g.fillEllipse (cx - 4.5f, cy - 4.0f, 9.0f, 8.0f);
        if (isSharp[((note.pitch % 12) + 12) % 12])
            text::drawText (g, "#", juce::Rectangle<float> (cx - 15, cy - 8, 10, 16),
                            juce::Justification::centred);
    }
}
} // namespace mv
