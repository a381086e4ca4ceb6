#include "ColourCell.h"

#include "ColourPicker.h"
#include "text/ScriptText.h"
#include "views/ColourContrast.h"

namespace mv
{
ColourCell::ColourCell() { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

void ColourCell::setColour (juce::Colour newColour)
{
    if (newColour != colour)
    {
        colour = newColour;
        repaint();
    }
}

void ColourCell::setCaption (const juce::String& newCaption)
{
    if (newCaption != caption)
    {
        caption = newCaption;
        repaint();
    }
}

void ColourCell::pick()
{
    // A call-out box is a window of its own: with no screen the framework would fail inside.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    auto picker = std::make_unique<ColourPicker>();
    picker->setCurrentColour (colour, juce::dontSendNotification);
    picker->onColourChosen = [cell = juce::Component::SafePointer<ColourCell> (this)] (juce::Colour chosen)
    {
        // The box may outlive the cell (the dialog closed while it was open).
        if (cell == nullptr)
            return;
        cell->setColour (chosen);
        if (cell->onColourChanged)
            cell->onColourChanged (chosen);
    };
    juce::CallOutBox::launchAsynchronously (std::move (picker), getScreenBounds(), nullptr);
}

void ColourCell::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (colour);
    g.fillRoundedRectangle (bounds.reduced (1.0f), 6.0f);
    g.setColour (keycolours::edgeColour (colour));
    g.drawRoundedRectangle (bounds.reduced (2.0f), 6.0f, 2.0f);

    g.setColour (keycolours::textColourOn (colour));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    mv::text::drawFittedText (g, caption, getLocalBounds().reduced (3, 6), juce::Justification::centredBottom,
                              2, 0.7f);
}

void ColourCell::mouseUp (const juce::MouseEvent& e)
{
    if (!e.mouseWasClicked() || !getLocalBounds().contains (e.getPosition()))
        return;

    // The picker may take the learner's attention (and the mouse) away: sound the note first.
    juce::Component::SafePointer<ColourCell> self (this);
    if (onPressed)
        onPressed();
    if (self != nullptr && pickOnClick)
        pick();
}
} // namespace mv
