#pragma once

/** The "Instrument" tab of the settings dialog: the instrument family and the instrument
    (those whose sample bank is missing greyed and not selectable) and, for the organ, the
    pedal split and the console, whose four divisions are assigned to MIDI keyboards by
    learning.

    A learn is either idle or pending for one division. "Apprendre" of another division moves
    the pending learn there; every other way out of a pending learn ("Apprendre" of the same
    division, any "Effacer", "Aucune console", hiding the organ section, the dialog going away)
    calls onCancelLearn once, except setConsole, which is the learned console arriving.

    Initial states are set without reporting anything; the dialog follows the page's size
    (organ section and warning line). Message thread.
*/

#include "SettingsPanel.h"

#include <array>

namespace mv
{
class SettingsPanel::InstrumentPage : public juce::Component
{
public:
    InstrumentPage (SettingsPanel& dialog, const Values& values);

    /** The warning line (hidden when empty); the page is laid out again. */
    void setSoundStatus (const juce::String& status);

    /** The console changed elsewhere, or a learn completed: ends a pending learn silently. */
    void setConsole (const organ::Console& console);

    /** Ends a pending learn and calls onCancelLearn; nothing when idle. */
    void cancelLearn();

    /** The height the page lays its controls out in: more with the warning line and the organ
        section. */
    int preferredHeight() const;

    bool organSectionVisible() const noexcept { return organVisible; }
    bool hasWarning() const noexcept { return warning.getText().isNotEmpty(); }
    bool isLearning() const noexcept { return learnPending; }
    const organ::Console& console() const noexcept { return assignments; }

    /** "Grand-Orgue" … "Pédale" rows, for tests. */
    struct DivisionRow
    {
        organ::Division division;
        juce::Label name, device;
        juce::TextButton learn, clear;
    };

    /** Controls, for tests and the dialog's snapshot of the instrument list. */
    juce::ComboBox& categoryList() noexcept { return category; }
    juce::ComboBox& instrumentList() noexcept { return instrument; }
    juce::Label& warningLine() noexcept { return warning; }
    juce::Label& noteLine() noexcept { return notes; }
    juce::ToggleButton& splitToggle() noexcept { return splitOn; }
    juce::Label& splitLabel() noexcept { return splitText; }
    juce::ComboBox& splitList() noexcept { return split; }
    juce::Label& hintLine() noexcept { return hint; }
    juce::Label& organHeading() noexcept { return organTitle; }
    DivisionRow& row (int division) noexcept { return rows[(size_t) juce::jlimit (0, 3, division)]; }
    juce::TextButton& noConsoleButton() noexcept { return noConsole; }

    /** The console's text for a division: "name, canal n", "name, tous les canaux" or "—". */
    static juce::String deviceLabel (const organ::Console& console, organ::Division division);

    void resized() override;

private:
    bool isAvailable (const instruments::Entry& entry) const;
    void fillInstrumentList (int family, const instruments::Entry* selected);
    void updateNotes();
    void updateOrganRows();
    void refreshLearnRows();
    void startLearn (organ::Division division);
    void clearDivision (organ::Division division);
    void clearConsole();
    void endLearnAndReport();
    void reportSplit();

    SettingsPanel& dialog;
    instruments::Predicate available;
    juce::String reducedBankId;
    std::vector<const instruments::Entry*> entries; // the listed family, catalogue order
    bool anyGreyed = false;
    int categoryId = 0, instrumentId = 0; // the last accepted selections
    bool organLesson = false, organVisible = false;
    organ::Console assignments;
    bool learnPending = false;
    int learning = 0;

    juce::Label categoryTitle, instrumentTitle, warning, notes, organTitle, splitText, hint;
    juce::ComboBox category, instrument, split;
    juce::ToggleButton splitOn;
    std::array<DivisionRow, 4> rows;
    juce::TextButton noConsole;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPage)
};
} // namespace mv
