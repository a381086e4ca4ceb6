#pragma once

/** A combo box that may show its choices in a dialog window of its own instead of a popup
    menu, as touch screens want.

    On this platform the standard popup menu is used, so `popupDialog` stays empty; the
    destructor still closes a dialog that is left, so that it never outlives its box. Message
    thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class TouchChoiceBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;
    ~TouchChoiceBox() override;

    void showPopup() override;

    /** The dialog showing the choices, while one is open. */
    juce::Component::SafePointer<juce::DialogWindow> popupDialog;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TouchChoiceBox)
};
} // namespace mv
