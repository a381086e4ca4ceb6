#include "TouchChoiceBox.h"

namespace mv
{
TouchChoiceBox::~TouchChoiceBox()
{
    // A dialog left open would call back into a box that is gone.
    if (auto* dialog = popupDialog.getComponent())
        dialog->exitModalState (0);
}

void TouchChoiceBox::showPopup() { juce::ComboBox::showPopup(); }
} // namespace mv
