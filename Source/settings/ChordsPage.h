#pragma once

/** The "Accords" tab of the settings dialog: how chord symbols are written, where they come
    from, how often they are recognised, and how the chord grid is laid out.

    The page keeps its own copy of the chord options and reports the whole record through the
    dialog's onChordOptionsChanged after every change the learner makes; the initial state is
    set without reporting anything. Message thread.
*/

#include "SettingsPanel.h"

namespace mv
{
class SettingsPanel::ChordsPage : public juce::Component
{
public:
    ChordsPage (SettingsPanel& dialog, const Values& values);

    /** The record as the page holds it now. */
    const ChordOptions& options() const noexcept { return chosen; }

    /** Controls, for tests. */
    juce::ComboBox& writingList() noexcept { return writing; }
    juce::ComboBox& sourceList() noexcept { return source; }
    juce::ComboBox& stepList() noexcept { return step; }
    juce::ComboBox& gridPerLineList() noexcept { return gridPerLine; }
    juce::ToggleButton& simpleToggle() noexcept { return simple; }
    juce::ToggleButton& bassToggle() noexcept { return bass; }
    juce::ToggleButton& percentToggle() noexcept { return percent; }
    juce::Label& gridHeading() noexcept { return heading; }
    juce::Label& gridPerLineLabel() noexcept { return gridLabel; }
    juce::Label& noteLabel() noexcept { return note; }

    void resized() override;

private:
    void report();

    SettingsPanel& dialog;
    ChordOptions chosen;
    juce::Label writingLabel, sourceLabel, stepLabel, gridLabel;
    juce::ComboBox writing, source, step, gridPerLine;
    juce::ToggleButton simple, bass, percent;
    juce::Label heading, note;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordsPage)
};
} // namespace mv
