#pragma once

/** "Mes couleurs": the editor of the learner's own key colours, the palette "Personnalisée".

    One colour per note of the octave, per finger or per hand, which of the three sets is used,
    a start from any built-in palette and a reset. It lies over the whole settings dialog while
    open. Every change is stored at once as the process-wide custom colours (which rewrites the
    "custom" palette) and reported through onColoursChanged; the chosen palette itself is never
    changed here. "Retour" only calls onBack: the dialog hides the editor.

    The edited colours are loaded from the process-wide ones at construction and again by the
    dialog each time it shows the editor (loadStoredColours), so an edit never starts from a
    stale copy. Message thread.
*/

#include "ColourCell.h"
#include "PaletteStrip.h"
#include "views/CustomColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace mv
{
class CustomPaletteEditor : public juce::Component
{
public:
    CustomPaletteEditor();

    std::function<void (const keycolours::CustomColours&)> onColoursChanged;
    std::function<void()> onBack;
    std::function<void (int)> onPreviewNote; ///< a MIDI note, 60 to 71

    /** The colours being edited. */
    const keycolours::CustomColours& getColours() const noexcept { return colours; }

    /** Takes the process-wide custom colours as the edited ones; reports nothing. */
    void loadStoredColours();

    /** Sets the edited mode (0 per note, 1 per finger, 2 per hand); reports nothing. */
    void setMode (keycolours::CustomColours::Mode mode);

    /** Stores the edited colours process-wide, points the preview at the custom palette and
        reports them through onColoursChanged. */
    void applyColours();

    /** Brings the mode buttons, the cells, their captions and the hints in line with the
        edited colours, and lays the editor out again. */
    void refreshCells();

    /** Controls, for the dialog's owner and for tests. */
    juce::TextButton& modeButton (int mode) { return *modeButtons[(size_t) juce::jlimit (0, 2, mode)]; }
    ColourCell& noteCell (int pitchClass) { return noteCells[(size_t) pitchClass]; }
    ColourCell& fingerCell (int index) { return fingerCells[(size_t) index]; }
    ColourCell& handCell (int index) { return handCells[(size_t) index]; }
    juce::ComboBox& startFromList() noexcept { return startFrom; }
    juce::TextButton& resetButton() noexcept { return reset; }
    juce::TextButton& backButton() noexcept { return back; }
    PaletteStrip& previewStrip() noexcept { return strip; }
    juce::Label& fingerHintLabel() noexcept { return fingerHint; }
    juce::Label& handHintLabel() noexcept { return handHint; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void chooseMode (int mode);
    void startFromPalette();
    void layOutCells (juce::Rectangle<int> area);

    keycolours::CustomColours colours;

    juce::Label title, subtitle, hint, fingerHint, handHint;
    juce::TextButton byNote, byFinger, byHand;
    std::array<juce::TextButton*, 3> modeButtons{ &byNote, &byFinger, &byHand };
    std::array<ColourCell, 12> noteCells;
    std::array<ColourCell, 6> fingerCells;
    std::array<ColourCell, 3> handCells;
    juce::ComboBox startFrom;
    juce::TextButton reset;
    PaletteStrip strip;
    juce::TextButton back;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPaletteEditor)
};
} // namespace mv
