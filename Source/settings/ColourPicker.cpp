#include "ColourPicker.h"

namespace mv
{
ColourPicker::ColourPicker()
    : juce::ColourSelector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                | juce::ColourSelector::showColourspace,
                            4, 7)
{
    setSize (260, 300);
    addChangeListener (this);
}

ColourPicker::~ColourPicker() { removeChangeListener (this); }

void ColourPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Key colours are painted opaque: a see-through colour would let the key's own white or
    // black show through and change the colour the learner chose.
    if (onColourChosen)
        onColourChosen (getCurrentColour().withAlpha (1.0f));
}
} // namespace mv
