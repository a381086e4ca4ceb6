/*
 * Draws the settings panel to an image without opening it in a window. The current values are read
 * from the screen, adjusted as the words ask, and only then given to a panel that lives for the
 * length of the call.
 */
#include "SettingsSnapshot.h"

#include "MorivaneApp.h"
#include "app/mainscreen/MainComponent.h"
#include "settings/SettingsPanel.h"

namespace mv
{
namespace
{
// Any other name, including the default "display", falls to page 0.
int pageOf (const juce::String& name)
{
    if (name == "instrument")
        return 1;
    if (name == "piano")
        return 2;
    if (name == "chords")
        return 3;
    if (name == "score")
        return 4;
    return 0;
}
} // namespace

bool isSettingsSnapshot (const juce::StringArray& words)
{
    // "--settings-tab" is enough by itself.
    return words.contains ("--settings") || words.contains ("--settings-tab");
}

juce::Image settingsSnapshot (MainComponent& screen, const juce::StringArray& words,
                              const juce::String& soundStatus)
{
    screen.waitForSound (3000);

    auto values =
        screen.settingsValues (pageOf (MorivaneApp::optionValue (words, "--settings-tab", "display")));
    // Leaves only the synthesised instruments available. This and the console bindings must be set
    // before the panel is constructed from the values.
    if (words.contains ("--no-banks"))
        values.isInstrumentAvailable = [] (const instruments::Entry& entry) { return entry.synthesised; };
    if (words.contains ("--console"))
    {
        using organ::Division;
        values.console.bindings = { { "orgue", "Orgue USB", 1, Division::great },
                                    { "orgue", "Orgue USB", 2, Division::swell },
                                    { "ped", "Pedalier MIDI", 0, Division::pedal } };
    }

    SettingsPanel panel (values);
    panel.setSoundStatus (soundStatus);
    if (words.contains ("--custom-editor"))
        panel.showCustomEditor (true, MorivaneApp::optionValue (words, "--custom-editor", "note"));
    // The list replaces the panel as the picture, so the two never share one image.
    if (words.contains ("--instrument-list"))
        return panel.renderInstrumentList();
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
}
} // namespace mv
