#pragma once

/** A choice box whose text may also be typed, such as a time signature: a press anywhere on it
    shows its list, as on any choice box, and the text is typed

    - after the list is closed without a choice (a press outside it, or Escape): the text is
      then open for typing, all of it selected;
    - or straight away while the box has the keyboard focus: a digit, a letter or "/" opens the
      text with that character typed.

    A box whose text could be edited by a press on it would select the text for typing and never
    show the list to a learner who does not know the arrow opens it.

    Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class TypedChoiceBox : public juce::ComboBox
{
public:
    TypedChoiceBox();

    void showPopup() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** What the list's closing does: the item chosen (an id above 0) becomes the text; none
        opens the text for typing. */
    void listClosed (int chosenId);

    /** The label that holds and edits the text. */
    juce::Label* textLabel() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedChoiceBox)
};
} // namespace mv
