#pragma once

/** The snapshot mode's pictures of the settings dialog: its panel on any page, with the
    personal colour editor shown over it, or the Instrument page's list of instruments.
    Message thread only, before the message loop runs. */

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
class MainComponent;

/** True when the words ask for the settings dialog ("--settings" or "--settings-tab"). */
bool isSettingsSnapshot (const juce::StringArray& words);

/** The dialog's picture for the words, built from the screen's current values:
    "--settings-tab" display, instrument, piano, chords or score (any other word: display);
    "--no-banks" counts only synthesised instruments as available; "--console" shows three
    sample console assignments; "--custom-editor" note, finger or hand shows the colour
    editor; "--instrument-list" gives the instrument list instead of the panel. soundStatus
    goes to the Instrument page's warning line. Waits at most 3 s for the instrument's
    samples. The panel gets no change callbacks, so nothing is saved. */
juce::Image settingsSnapshot (MainComponent& screen, const juce::StringArray& words,
                              const juce::String& soundStatus);
} // namespace mv
