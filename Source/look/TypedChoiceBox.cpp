#include "TypedChoiceBox.h"

namespace mv
{
TypedChoiceBox::TypedChoiceBox()
{
    // The text is not editable by a press: the press belongs to the list (see showPopup).
    setEditableText (false);
}

juce::Label* TypedChoiceBox::textLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

void TypedChoiceBox::showPopup()
{
    auto* label = textLabel();
    if (label == nullptr)
        return;

    // The list as the framework's box shows it, but with a closing that also tells "no choice".
    auto menu = *getRootMenu();
    const int selected = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == selected;

    auto& lookAndFeel = getLookAndFeel();
    menu.setLookAndFeel (&lookAndFeel);
    juce::Component::SafePointer<TypedChoiceBox> box (this);
    menu.showMenuAsync (lookAndFeel.getOptionsForComboBoxPopupMenu (*this, *label),
                        [box] (int result)
                        {
                            if (box != nullptr)
                                box->listClosed (result);
                        });
}

void TypedChoiceBox::listClosed (int chosenId)
{
    // Ends the box's own record of a shown list, so that the next press shows it again.
    hidePopup();
    if (chosenId != 0)
    {
        setSelectedId (chosenId);
        return;
    }
    if (isShowing() && isEnabled())
        grabKeyboardFocus();
}

bool TypedChoiceBox::keyPressed (const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();
    auto* label = textLabel();
    if (label != nullptr && isEnabled() && !key.getModifiers().isCommandDown()
        && (juce::CharacterFunctions::isLetterOrDigit (character) || character == '/'))
    {
        label->showEditor();
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->insertTextAtCaret (juce::String::charToString (character));
            return true;
        }
    }
    return juce::ComboBox::keyPressed (key);
}
} // namespace mv
