#pragma once

/** A choice box whose text may also be typed, such as a time signature: a press anywhere on it
    shows its list, as on any choice box, and while the box has the keyboard focus (after a
    press on it, the list closed or not chosen from) a digit, a letter or "/" opens its text for
    typing with that character typed.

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

    /** What the list's closing does: the item chosen (an id above 0) becomes the text; with
        none the box keeps the keyboard focus, for typing. */
    void listClosed (int chosenId);

    /** The label that holds and edits the text. */
    juce::Label* textLabel() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedChoiceBox)
};
} // namespace mv
