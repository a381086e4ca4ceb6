#pragma once

/** The dark blue look of the framework's standard widgets: text buttons, combo boxes, popup
    menus and sliders.

    The constructor sets the widget colours; buttons get a rounded face that lightens under the
    mouse, darkens when pressed and fades to 45 % when disabled; combo boxes a rounded box with
    an open chevron a fixed distance from the right edge. A button or combo box that holds the
    keyboard focus, itself or through a child, shows a light blue ring. Everything else is
    JUCE's version-4 look.

    The main screen owns one instance and installs it on itself; it must outlive every
    component using it. Message thread.
*/

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class StudioLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The colour of the keyboard focus ring of buttons and combo boxes. */
    static constexpr juce::uint32 focusRingArgb = 0xff9ac6ff;

    StudioLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioLookAndFeel)
};
} // namespace mv
