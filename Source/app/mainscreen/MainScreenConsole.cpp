// The main screen's organ console: applying and saving it, completing a MIDI learn that the
// settings dialog started, and following the input hub when it re-links devices.

#include "ConsoleAssignment.h"
#include "MainComponent.h"
#include "platform/SettingsKeys.h"
#include "settings/SettingsPanel.h"

namespace mv
{
void MainComponent::applyConsole (const organ::Console& assignments)
{
    organConsole = assignments;
    if (noteInput != nullptr)
    {
        noteInput->setConsole (organConsole);
        organConsole = noteInput->getConsole();
    }
    updatePedalSplit();
    fitKeyboardToSong (true);
    saveOrganConsole();
}

void MainComponent::saveOrganConsole()
{
    if (!interactive)
        return;
    organConsoleText = organ::consoleToJson (organConsole);
    if (organConsoleText.isNotEmpty())
        settings::write (settings::organConsole, organConsoleText);
    else
        settings::remove (settings::organConsole);
}

SettingsPanel* MainComponent::settingsPanelIfOpen() const
{
    return openSettingsPanel ? openSettingsPanel() : settingsPanel.getComponent();
}

void MainComponent::completeMidiLearn()
{
    auto* panel = settingsPanelIfOpen();
    if (panel == nullptr)
    {
        // The dialog went away during the learn: it ends with nothing changed, and the hub
        // stops waiting, so that the learner's next note is played rather than learned.
        learnDivision.reset();
        noteInput->cancelLearn();
        return;
    }

    const auto learned = noteInput->takeLearned();
    if (!learned.has_value())
        return;

    const organ::Console::Binding assignment{ learned->deviceIdentifier, learned->deviceName,
                                              learned->channel, *learnDivision };
    learnDivision.reset();
    applyConsole (organ::withAssignment (organConsole, assignment));
    panel->setMidiInputs (organConsole);
}

void MainComponent::followHubConsole()
{
    const auto& hubConsole = noteInput->getConsole();
    if (organ::consoleToJson (hubConsole) == organ::consoleToJson (organConsole))
        return;
    organConsole = hubConsole;
    saveOrganConsole();
    if (auto* panel = settingsPanelIfOpen(); panel != nullptr && !learnDivision.has_value())
        panel->setMidiInputs (organConsole);
}
} // namespace mv
