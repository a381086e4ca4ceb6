// The settings dialog on the main screen: the record of current values it opens with, the
// change callbacks that apply each change at once and save it, the note preview of the colour
// editor, the sound routing and the MIDI output chosen there, and the dialog's share of the
// screen's teardown.

#include "MainComponent.h"
#include "editor/ScoreEditor.h"
#include "i18n/NoteNames.h"
#include "i18n/Translation.h"
#include "look/DialogPlacement.h"
#include "look/Theme.h"
#include "platform/SettingsKeys.h"
#include "sound/InstrumentCatalogue.h"
#include "views/KeyColours.h"

namespace mv
{
namespace
{
constexpr int previewMs = 700;
} // namespace

SettingsPanel::Values MainComponent::settingsValues (int firstPage) const
{
    SettingsPanel::Values values;
    values.paletteId = paletteId;
    values.showNoteNames = showNoteNames;
    values.noteWriting = (NoteWriting) noteWriting;
    values.noteLetters = i18n::noteLetters();
    // The snapshot form reads no settings: the dialog then shows the defaults.
    if (interactive)
    {
        values.editorPaged = settings::read (settings::editorView) != 1;
        values.editorLetter = settings::read (settings::editorPaper) == 1;
    }
    values.chordOptions = chordOptions;
    values.scoreOptions = { accidentalsFromKey ? 1 : 0, namesAbove ? 1 : 0, colourNotes };
    values.showFingers = showFingers;
    values.funMode = funMode;

    // An organ song imposes its own instrument: the page shows the one that sounds.
    const auto* songOrgan =
        organMode && songOrganInstrument >= 0 ? instruments::at (songOrganInstrument) : nullptr;
    values.instrumentId = songOrgan != nullptr ? songOrgan->identifier : instrumentId;
    values.isInstrumentAvailable = [this] (const instruments::Entry& entry)
    { return isInstrumentAvailable (entry); };
    values.reducedBankInstrumentId = reducedBankInstrumentId();
    values.initialTab = firstPage;
    values.organLesson = organMode;
    values.pedalSplitOn = organPedalSplitOn;
    values.pedalSplit = organPedalSplit;
    values.console = organConsole;

    values.soundSource = noteRouter.soundRouting;
    // The page offers the outputs towards the learner's piano, so it lists outputs.
    if (noteInput != nullptr)
        for (const auto& device : juce::MidiOutput::getAvailableDevices())
            values.midiOutputs.emplace_back (device.identifier, device.name);
    values.midiOutputId = midiOutputId;
    values.micListen = noteInput != nullptr && noteInput->isMicrophoneOn();

    if (pcKeyboard != nullptr)
    {
        values.pcLayout = pcKeyboard->getLayout();
        values.pcLowest1 = pcKeyboard->lowestNote (0);
        values.pcLowest2 = pcKeyboard->lowestNote (1);
    }
    return values;
}

void MainComponent::showSettings()
{
    if (settingsWindow != nullptr)
    {
        settingsWindow->toFront (true);
        return;
    }
    // Without a display the framework would fail deep inside window creation.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    auto panel = std::make_unique<SettingsPanel> (settingsValues (0));
    installSettingsCallbacks (*panel);
    settingsPanel = panel.get();
    panel->setSoundStatus (checkSoundLoaded());
    const auto panelSize = panel->getBounds().getBottomRight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = tr ("Paramètres");
    options.dialogBackgroundColour = theme::darkBackground;
    options.content.setOwned (panel.release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    settingsWindow = options.launchAsync();
    if (settingsWindow != nullptr)
    {
        // The framework sizes the window for its own title bar before switching to the native
        // one, which leaves the panel larger than it asked: give it back its own size.
        settingsWindow->setContentComponentSize (panelSize.x, panelSize.y);
        settingsWindow->centreAroundComponent (this, settingsWindow->getWidth(), settingsWindow->getHeight());
        // In its window the panel knows its screen: it stays within it, title bar included.
        keepOnScreen (*settingsWindow);
        if (settingsPanel != nullptr)
            settingsPanel->updateSize();
    }
}

void MainComponent::installSettingsCallbacks (SettingsPanel& panel)
{
    panel.onPaletteChanged = [this] (const juce::String& id)
    {
        setKeyPalette (id);
        if (interactive)
            settings::write (settings::keyPalette, paletteId); // the palette found, not the id asked
    };
    panel.onPreviewNote = [this] (int note) { previewNote (note); };
    panel.onCustomColoursChanged = [this] (const keycolours::CustomColours& colours)
    {
        keycolours::setCustomColours (colours);
        applyViewOptions();
        if (interactive)
        {
            const auto text = keycolours::writeCustomColours (colours);
            settings::write (settings::customNotes, text.notes);
            settings::write (settings::customFingers, text.fingers);
            settings::write (settings::customHands, text.hands);
            settings::write (settings::customMode, text.mode);
        }
    };
    panel.onShowNoteNamesChanged = [this] (bool show)
    {
        setShowNoteNames (show);
        if (interactive)
            settings::write (settings::showNoteNames, show);
    };
    panel.onScoreOptionsChanged = [this] (const solfege::ScoreOptions& options)
    {
        setScoreOptions (options.accidentals == 1, options.namesPlace == 1, options.colourNotes);
        if (interactive)
        {
            settings::write (settings::scoreAccidentals, accidentalsFromKey ? 1 : 0);
            settings::write (settings::scoreNamesPlace, namesAbove ? 1 : 0);
            settings::write (settings::scoreColourNotes, colourNotes);
        }
    };
    panel.onNoteWritingChanged = [this] (NoteWriting writing)
    {
        setNoteWriting ((int) writing);
        if (interactive)
            settings::write (settings::noteWriting, (int) writing);
    };
    panel.onEditorViewChanged = [this] (bool paged)
    {
        // The editor reads the setting when it opens.
        if (interactive)
            settings::write (settings::editorView, paged ? 0 : 1);
    };
    panel.onEditorPaperChanged = [this] (bool letter)
    {
        if (editor != nullptr)
            editor->setLetterFormat (letter);
        if (interactive)
            settings::write (settings::editorPaper, letter ? 1 : 0);
    };
    panel.onPcOctaveChanged = [this] (int row, int note)
    {
        if (pcKeyboard != nullptr)
            pcKeyboard->setLowestNote (row, note);
        pollPcKeyboard();
        // The note as chosen, not the octave the keyboard rounds it to.
        if (interactive)
            settings::write (row == 0 ? settings::pcLowest1 : settings::pcLowest2, note);
    };
    panel.onSwapPcKeyboards = [this]
    {
        if (pcKeyboard != nullptr)
            pcKeyboard->swapRows();
        pollPcKeyboard(); // which stores the new row order
    };
    panel.onPcLayoutChanged = [this] (pckeys::Layout layout)
    {
        setPcKeyboardLayout (layout);
        if (interactive)
            settings::write (settings::pcKeyboard, (int) layout);
    };
    panel.onChordOptionsChanged = [this] (const ChordOptions& options) { saveChordOptions (*this, options); };
    panel.onNoteLettersChanged = [this] (bool letters)
    {
        i18n::setNoteLetters (letters);
        repaint();
        if (interactive)
            settings::write (settings::noteLetters, letters);
    };
    panel.onShowFingersChanged = [this] (bool show)
    {
        setShowFingers (show);
        if (interactive)
            settings::write (settings::showFingers, show);
    };
    panel.onFunModeChanged = [this] (bool on)
    {
        setFunMode (on);
        if (interactive)
            settings::write (settings::funMode, on);
    };
    panel.onInstrumentChanged = [this] (const juce::String& id)
    {
        setInstrument (id);
        // The request itself, so that the choice comes back once its bank is installed.
        if (interactive)
            settings::write (settings::soundInstrument, id);
    };
    panel.onPedalSplitChanged = [this] (bool on, int note)
    {
        setOrganPedalSplit (on, note);
        if (interactive)
        {
            settings::write (settings::organPedalSplitOn, organPedalSplitOn);
            settings::write (settings::organPedalSplit, organPedalSplit);
        }
    };
    panel.onConsoleChanged = [this] (const organ::Console& console) { applyConsole (console); };
    panel.onLearnDivision = [this] (organ::Division division)
    {
        learnDivision = division;
        if (noteInput != nullptr)
            noteInput->armLearn(); // result cleared first, then armed
    };
    panel.onCancelLearn = [this]
    {
        learnDivision.reset();
        if (noteInput != nullptr)
            noteInput->cancelLearn();
    };
    panel.onSoundSourceChanged = [this] (int routing) { setSoundRouting (routing); };
    panel.onMidiOutputChanged = [this] (const juce::String& identifier) { setMidiOutputDevice (identifier); };
    panel.onMicListenChanged = [this] (bool on) { setMicListening (on, true); };
    panel.onMicCalibrated = [this]
    {
        // Listening starts again with the calibration just stored.
        if (noteInput != nullptr && noteInput->isMicrophoneOn())
            setMicListening (true, false);
    };
    panel.onAbout = [this] { showAbout(); };
    auto* panelAddress = &panel;
    panel.onClose = [panelAddress]
    {
        if (auto* window = panelAddress->findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
    };
}

void saveChordOptions (MainComponent& screen, const ChordOptions& options)
{
    screen.setChordOptions (options);
    if (screen.interactive)
        settings::write (options);
}

void MainComponent::previewNote (int note)
{
    if (!interactive || note < 0 || note > 127)
        return;
    const bool local = noteRouter.soundRouting != 2;
    const bool toPiano = noteRouter.soundRouting != 1 && noteInput != nullptr;
    if (local)
    {
        if (noteInput != nullptr)
            noteInput->setAppSounding (note, true);
        sound.noteOn (note, 0.7f);
    }
    if (toPiano)
        noteInput->sendToPiano (note, 0.7f, true);

    juce::Timer::callAfterDelay (
        previewMs,
        [screen = juce::Component::SafePointer<MainComponent> (this), note, local, toPiano]
        {
            if (screen == nullptr)
                return;
            if (local)
            {
                screen->sound.noteOff (note);
                if (screen->noteInput != nullptr)
                    screen->noteInput->setAppSounding (note, false);
            }
            if (toPiano && screen->noteInput != nullptr)
                screen->noteInput->sendToPiano (note, 0.0f, false);
        });
}

void MainComponent::setSoundRouting (int routing)
{
    silenceAll();
    noteRouter.soundRouting = juce::jlimit (1, 3, routing);
    updateStatus();
}

void MainComponent::setMidiOutputDevice (const juce::String& identifier)
{
    midiOutputId = identifier;
    if (noteInput != nullptr)
        noteInput->setMidiOutput (identifier);
    updateStatus();
}

void MainComponent::closeSettingsDialog()
{
    if (auto* panel = settingsPanel.getComponent())
    {
        // The panel may outlive this screen for a moment (the framework deletes a dismissed
        // window later): nothing it does may reach the screen any more.
        panel->onPaletteChanged = nullptr;
        panel->onPreviewNote = nullptr;
        panel->onCustomColoursChanged = nullptr;
        panel->onShowNoteNamesChanged = nullptr;
        panel->onScoreOptionsChanged = nullptr;
        panel->onNoteWritingChanged = nullptr;
        panel->onEditorViewChanged = nullptr;
        panel->onEditorPaperChanged = nullptr;
        panel->onPcOctaveChanged = nullptr;
        panel->onSwapPcKeyboards = nullptr;
        panel->onPcLayoutChanged = nullptr;
        panel->onChordOptionsChanged = nullptr;
        panel->onNoteLettersChanged = nullptr;
        panel->onShowFingersChanged = nullptr;
        panel->onFunModeChanged = nullptr;
        panel->onInstrumentChanged = nullptr;
        panel->onPedalSplitChanged = nullptr;
        panel->onConsoleChanged = nullptr;
        panel->onLearnDivision = nullptr;
        panel->onCancelLearn = nullptr;
        panel->onSoundSourceChanged = nullptr;
        panel->onMidiOutputChanged = nullptr;
        panel->onMicListenChanged = nullptr;
        panel->onMicCalibrated = nullptr;
        panel->onAbout = nullptr;
        panel->onClose = nullptr;
    }
    settingsPanel = nullptr;
    if (auto* window = settingsWindow.getComponent())
        delete window;
    settingsWindow = nullptr;
}
} // namespace mv
