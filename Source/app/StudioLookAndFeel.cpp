/*
 * Sets the widget colours once at construction, then paints buttons and combo boxes on each
 * repaint from the colours passed in or found through the box. Both painters start from the same
 * inset box, and both show keyboard focus in the same ring colour. Both font methods return one
 * shared font, so button and combo box texts match whatever the widget's height.
 */
#include "StudioLookAndFeel.h"

namespace mv
{
namespace
{
juce::Font plainFont() { return juce::Font (14.0f, juce::Font::plain); }

// JUCE rectangles take negative sizes as they come, so a widget of 0 or 1 pixel clamps here.
juce::Rectangle<float> insetBox (float width, float height)
{
    // The half-pixel inset puts a 1-pixel outline exactly on the outermost pixels: a 100 by 30
    // widget gives a box from 0.5 to 99.5 across and 0.5 to 29.5 down.
    return { 0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f) };
}
} // namespace

// These are defaults: a colour set on a component itself takes precedence when it is looked up.
StudioLookAndFeel::StudioLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff253244));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffedf2f8));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff38485d));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff29384b));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffedf2f8));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1c293a));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffedf2f8));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff356ddd));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff80b7ff));
    setColour (juce::Slider::trackColourId, juce::Colour (0xff548ded));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff));
    // Zero alpha, so the slider's value box shows no outline.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
}

void StudioLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto r = insetBox ((float) button.getWidth(), (float) button.getHeight());

    auto face = backgroundColour;
    // The two states add up: a button pressed under the mouse is first lightened, then darkened.
    if (shouldDrawButtonAsHighlighted)
        face = face.brighter (0.12f);
    if (shouldDrawButtonAsDown)
        face = face.darker (0.15f);
    // Multiplies the alpha the colour already has, so a translucent button stays translucent when
    // enabled. Only the face fades here; the white outline keeps its strength.
    face = face.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.45f);

    g.setColour (face);
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawRoundedRectangle (r, 9.0f, 1.0f);

    if (button.hasKeyboardFocus (true))
    {
        // Set 2 pixels inside the face, with the radius cut from 9 to 7 to keep the corners
        // parallel. The clamp stops a button under 5 pixels wide or high from giving a negative
        // ring.
        const juce::Rectangle<float> ring (r.getX() + 2.0f, r.getY() + 2.0f,
                                           juce::jmax (0.0f, r.getWidth() - 4.0f),
                                           juce::jmax (0.0f, r.getHeight() - 4.0f));
        g.setColour (juce::Colour (focusRingArgb));
        g.drawRoundedRectangle (ring, 7.0f, 2.0f);
    }
}

juce::Font StudioLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return plainFont(); }

void StudioLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto r = insetBox ((float) width, (float) height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 8.0f);
    // Focus recolours the box's one outline instead of adding a second ring as on buttons.
    g.setColour (box.hasKeyboardFocus (true) ? juce::Colour (focusRingArgb)
                                             : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 8.0f, 1.0f);

    // The chevron keeps its place from the right edge whatever arrow area the box offers.
    const auto w = (float) width;
    const auto h = (float) height;
    juce::Path chevron;
    // In a box of 120 by 30 the stroke runs from (97, 13.5) down to (102, 17.4) and up to (107,
    // 13.5).
    chevron.startNewSubPath (w - 23.0f, 0.45f * h);
    chevron.lineTo (w - 18.0f, 0.58f * h);
    chevron.lineTo (w - 13.0f, 0.45f * h);
    g.setColour (box.findColour (juce::ComboBox::textColourId).withAlpha (0.65f));
    g.strokePath (chevron,
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font StudioLookAndFeel::getComboBoxFont (juce::ComboBox&) { return plainFont(); }
} // namespace mv
