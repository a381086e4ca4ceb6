// The main screen's polling of its note sources: the MIDI devices (the organ console itself is
// in MainScreenConsole.cpp), the computer keyboard's captions and row order, and the microphone.

#include "MainComponent.h"
#include "i18n/Translation.h"
#include "platform/SettingsKeys.h"
#include "practice/microphone/Calibration.h"
#include "practice/microphone/KeySpectra.h"

namespace mv
{
void MainComponent::pollMidiDevices()
{
    if (noteInput == nullptr)
        return;

    if (learnDivision.has_value())
        completeMidiLearn();

    // The hub re-links the console when devices come and go; follow it once a second.
    if (++consoleCheckTicks >= 60)
    {
        consoleCheckTicks = 0;
        followHubConsole();
    }
}

void MainComponent::pollPcKeyboard()
{
    if (--pcCheckTicks <= 0)
    {
        pcCheckTicks = 30;
        noMidiKeyboard =
            noteInput == nullptr || (midiInputNames ? midiInputNames() : noteInput->inputNames()).isEmpty();
    }
    if (pcKeyboard == nullptr)
        return;

    // Captions help while the computer keyboard is the learner's piano: with no MIDI keyboard,
    // or once a computer keyboard has been played as one.
    // The score editor takes the keys for itself: no captions over it.
    const bool wanted = editor == nullptr && pcKeyboard->getLayout() != pckeys::Layout::off
                        && (noMidiKeyboard || pcKeyboard->deviceCount() > 0);
    if (wanted == captionsShown && pcKeyboard->changeCounter() == pcLayoutSerial)
        return;

    captionsShown = wanted;
    pcLayoutSerial = pcKeyboard->changeCounter();
    if (wanted)
        keyboardPanel.keys.keyCaptions = pcKeyboard->labels();
    else
        keyboardPanel.keys.keyCaptions.fill ({});
    keyboardPanel.keys.repaint();

    const auto order = pcKeyboard->rowDeviceNames().joinIntoString ("|");
    if (interactive && order != pcKeyboardOrder && order != "|")
    {
        pcKeyboardOrder = order;
        settings::write (settings::pcKeyboardOrder, order);
    }
}

void MainComponent::setPcKeyboardLayout (pckeys::Layout layout)
{
    if (pcKeyboard != nullptr)
        pcKeyboard->setLayout (layout);
    pcCheckTicks = 0;
    pollPcKeyboard();
}

void MainComponent::setMicListening (bool on, bool save)
{
    if (noteInput == nullptr)
        return;
    bool listening = false;
    if (on)
    {
        mic::Result calibration;
        mic::parseCalibration (settings::read (settings::micCalibration).toStdString(), calibration);
        // The learner's own key spectra, when the calibration window recorded them; none (the
        // detector's default model) when the file is missing or damaged.
        const auto error =
            noteInput->startMicrophone (calibration, mic::readKeySpectraFile (mic::keySpectraFile()));
        if (error.isNotEmpty())
            showNotice (i18n::translateWithArgs ("Micro indisponible : %1", { error }));
        else
            listening = true;
    }
    else
    {
        noteInput->stopMicrophone();
    }
    if (save && interactive)
        settings::write (settings::micListen, listening);
}
} // namespace mv
