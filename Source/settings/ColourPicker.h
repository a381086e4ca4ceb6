#pragma once

/** The colour chooser that a colour cell opens in a call-out box: the framework's colour
    selector with the colour shown at the top, the red, green and blue sliders and the colour
    space, but no alpha slider and no text field, 260 x 300 px.

    It listens to its own changes and hands every new colour, always opaque, to onColourChosen.
    The call-out box owns it; whoever sets onColourChosen guards its target (a cell may be gone
    by the time the learner moves a slider). Message thread.
*/

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace mv
{
class ColourPicker : public juce::ColourSelector, private juce::ChangeListener
{
public:
    ColourPicker();
    ~ColourPicker() override;

    /** Called with every colour the learner picks, alpha forced to 1. May be empty. */
    std::function<void (juce::Colour)> onColourChosen;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPicker)
};
} // namespace mv
