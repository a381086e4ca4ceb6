#pragma once

/** The "Affichage" tab of the settings dialog: the key colour palette (with its preview strip,
    its description and the way into the personal colour editor), note names and how they are
    written, how the score editor opens, finger numbers and the celebration.

    Reads its initial state from the dialog's Values without reporting anything, and reports
    every change through the dialog's callbacks. Message thread.
*/

#include "HelpBubble.h"
#include "PaletteStrip.h"
#include "SettingsPanel.h"

namespace mv
{
class SettingsPanel::DisplayPage : public juce::Component
{
public:
    DisplayPage (SettingsPanel& dialog, const Values& values);

    /** Makes the strip, the description and "Modifier mes couleurs…" follow the selected
        palette, and lays the page out again. Also called when the colour editor closes. */
    void refreshPalette();

    /** The height the page needs to show all its controls. */
    int preferredHeight() const;

    /** Controls, for tests. */
    juce::ComboBox& paletteList() noexcept { return palettes; }
    PaletteStrip& strip() noexcept { return preview; }
    HelpBubble& bubble() noexcept { return description; }
    juce::TextButton& editColoursButton() noexcept { return editColours; }
    juce::ToggleButton& noteNamesToggle() noexcept { return noteNames; }
    juce::ToggleButton& fingersToggle() noexcept { return fingers; }
    juce::ToggleButton& funModeToggle() noexcept { return funMode; }
    juce::ComboBox& noteWritingList() noexcept { return writing; }
    juce::ComboBox& notationList() noexcept { return notation; }
    juce::ComboBox& editorViewList() noexcept { return editorView; }
    juce::ComboBox& editorPaperList() noexcept { return editorPaper; }
    juce::Label& heading() noexcept { return title; }
    juce::Label& rowLabel (int row) noexcept { return *rowLabels[(size_t) juce::jlimit (0, 3, row)]; }

    void resized() override;

private:
    juce::Label title;
    juce::ComboBox palettes;
    PaletteStrip preview;
    HelpBubble description;
    juce::TextButton editColours;
    juce::ToggleButton noteNames, fingers, funMode;
    juce::Label writingLabel, notationLabel, editorViewLabel, editorPaperLabel;
    juce::ComboBox writing, notation, editorView, editorPaper;
    std::array<juce::Label*, 4> rowLabels{ &writingLabel, &notationLabel, &editorViewLabel,
                                           &editorPaperLabel };
    std::array<juce::ComboBox*, 4> rowLists{ &writing, &notation, &editorView, &editorPaper };
    SettingsPanel& dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayPage)
};
} // namespace mv
