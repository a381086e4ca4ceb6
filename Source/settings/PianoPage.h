#pragma once

/** The "Mon piano" tab of the settings dialog: where the sound comes from, the MIDI output
    that reaches the learner's piano, listening through the microphone (with its calibration
    window), and playing on the computer keyboard (layout, the octave of each of two keyboards,
    exchanging them).

    Key names on the page are the characters the keys type in the current keyboard layout.
    Initial states are set without reporting anything; every change goes through the dialog's
    callbacks. Message thread.
*/

#include "SettingsPanel.h"

#include <array>

namespace mv
{
class SettingsPanel::PianoPage : public juce::Component
{
public:
    PianoPage (SettingsPanel& dialog, const Values& values);

    /** Row labels from the current layout; rows and "Échanger" greyed while the layout is off. */
    void updatePcRows();

    /** Controls, for tests. */
    juce::ComboBox& soundSourceList() noexcept { return source; }
    juce::ComboBox& midiOutputList() noexcept { return output; }
    juce::ToggleButton& micToggle() noexcept { return mic; }
    juce::TextButton& calibrateButton() noexcept { return calibrate; }
    juce::ComboBox& layoutList() noexcept { return layout; }
    juce::Label& rowLabel (int keyboard) noexcept
    {
        return rowLabels[(size_t) juce::jlimit (0, 1, keyboard)];
    }
    juce::ComboBox& octaveList (int keyboard) noexcept
    {
        return octaves[(size_t) juce::jlimit (0, 1, keyboard)];
    }
    juce::TextButton& swapButton() noexcept { return swap; }
    juce::Label& midiNote() noexcept { return midiText; }
    juce::Label& keyboardHint() noexcept { return hint; }

    void resized() override;

private:
    SettingsPanel& dialog;
    juce::Component::SafePointer<SettingsPanel> safeDialog;
    juce::StringArray outputIds; // identifiers of the listed outputs, in list order
    pckeys::Layout pcLayout;

    juce::Label sourceHeading, outputHeading, keyboardHeading, midiText, hint;
    juce::ComboBox source, output, layout;
    juce::ToggleButton mic;
    juce::TextButton calibrate, swap;
    std::array<juce::Label, 2> rowLabels;
    std::array<juce::ComboBox, 2> octaves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoPage)
};
} // namespace mv
