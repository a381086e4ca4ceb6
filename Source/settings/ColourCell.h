#pragma once

/** One clickable colour swatch of the personal colour editor: a rounded swatch with a caption
    (a note name, a finger number, a hand) written in a readable colour on it.

    A click calls onPressed (the editor sounds the note of a note cell) and then, when
    pickOnClick is set, opens a ColourPicker for the cell in a call-out box. A colour chosen
    there becomes the cell's colour and is reported through onColourChanged. Message thread.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mv
{
class ColourCell : public juce::Component
{
public:
    ColourCell();

    std::function<void (juce::Colour)> onColourChanged; ///< a colour chosen in the picker
    std::function<void()> onPressed;                    ///< a click, before the picker opens
    bool pickOnClick = true;

    /** Sets the colour shown, without reporting it. Repaints. */
    void setColour (juce::Colour newColour);
    juce::Colour getColour() const noexcept { return colour; }

    void setCaption (const juce::String& newCaption);
    const juce::String& getCaption() const noexcept { return caption; }

    /** Opens a picker for this cell in a call-out box pointing at the cell. Does nothing where
        there is no screen to show it on. */
    void pick();

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Colour colour{ juce::Colour::fromRGB (128, 128, 128) };
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourCell)
};
} // namespace mv
