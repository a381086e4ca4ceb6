// The settings dialog's change callbacks on the main screen: each change applies at once and
// is saved (in a scratch HOME), except the sound routing and the MIDI output; the snapshot
// form saves nothing; the dialog window under a private X server.

#include "PrivateXServer.h"
#include "ScratchHome.h"
#include "app/MorivaneApp.h"
#include "app/mainscreen/MainComponent.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"
#include "settings/DisplayPage.h"
#include "settings/InstrumentPage.h"
#include "sound/InstrumentCatalogue.h"
#include "sound/sampled/SampleBankFixture.h"
#include "views/KeyColours.h"

#include <gtest/gtest.h>

namespace
{
using mv::MainComponent;
using mv::SettingsPanel;

// The framework connects to the X server once, when something first asks for the desktop: the
// private server must be up before any test runs, but only when a test that needs it
// ("OnScreen...") is going to run.
[[maybe_unused]] const bool settingsDialogScreen = apptest::startDisplayBeforeTests();

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** The value stored under a key in the settings file on disk, or nothing. */
std::optional<juce::String> stored (const char* key)
{
    const auto values = mv::settingsfile::read (mv::appSettings().getFile()).values;
    if (!values.containsKey (key))
        return std::nullopt;
    return values[key];
}

juce::String settingsFileText() { return mv::appSettings().getFile().loadFileAsString(); }

/** An interactive screen without devices, its panel built from its values with the callbacks
    installed, in a scratch HOME. */
struct SettingsHookup : ::testing::Test
{
    static MainComponent::Options interactiveForm()
    {
        MainComponent::Options options;
        options.interactive = true;
        options.hubWithoutDevices = true;
        options.withoutAudioDevice = true;
        options.pcKeyboardDisplay = ":97";
        return options;
    }

    void SetUp() override
    {
        ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
        screen = std::make_unique<MainComponent> (interactiveForm());
        screen->setSize (1280, 800);
        panel = std::make_unique<SettingsPanel> (screen->settingsValues (0));
        screen->installSettingsCallbacks (*panel);
    }

    void TearDown() override
    {
        panel.reset();
        screen.reset();
    }

    apptest::ScratchHome home;
    std::unique_ptr<MainComponent> screen;
    std::unique_ptr<SettingsPanel> panel;
};

TEST_F (SettingsHookup, PedalSplitIsSnappedAndSaved)
{
    const struct
    {
        int asked, stored;
    } cases[] = { { 45, 43 }, { 42, 41 }, { 100, 53 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        panel->onPedalSplitChanged (false, c.asked);
        EXPECT_EQ (screen->organPedalSplit, c.stored);
        EXPECT_FALSE (screen->organPedalSplitOn);
        EXPECT_EQ (stored ("organPedalSplit"), juce::String (c.stored));
        EXPECT_EQ (stored ("organPedalSplitOn"), "0");
    }
}

TEST_F (SettingsHookup, SoundRoutingAndMidiOutputLastForTheRunOnly)
{
    const auto before = settingsFileText();
    const struct
    {
        int asked, routing;
    } cases[] = { { 0, 1 }, { 7, 3 }, { 2, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        panel->onSoundSourceChanged (c.asked);
        EXPECT_EQ (screen->noteRouter.soundRouting, c.routing);
    }
    panel->onMidiOutputChanged ("no-such-output");
    EXPECT_EQ (screen->midiOutputId, "no-such-output");
    EXPECT_EQ (settingsFileText(), before);

    // A new routing starts from silence: nothing the old one started keeps sounding.
    screen->noteRouter.soundHeld[1][60] = 1;
    panel->onSoundSourceChanged (1);
    EXPECT_EQ (screen->noteRouter.soundHeld[1][60], 0);
}

TEST_F (SettingsHookup, ComputerKeyboardRowsAndLayout)
{
    panel->onPcLayoutChanged (mv::pckeys::Layout::twoRows);
    EXPECT_EQ (screen->pcKeyboard->getLayout(), mv::pckeys::Layout::twoRows);
    EXPECT_EQ (stored ("pcKeyboard"), "twoRows");

    // The note as chosen is saved, not the octave the keyboard rounds it to.
    panel->onPcOctaveChanged (1, 50);
    EXPECT_EQ (stored ("pcLowest2"), "50");
    EXPECT_FALSE (stored ("pcLowest1").has_value());
    EXPECT_EQ (screen->pcKeyboard->lowestNote (1), 48);
    panel->onPcOctaveChanged (0, 62);
    EXPECT_EQ (stored ("pcLowest1"), "62");
}

TEST_F (SettingsHookup, UnknownPaletteSavesTheFirstPalette)
{
    const auto& palettes = mv::keycolours::palettes();
    ASSERT_GE (palettes.size(), 2u);
    panel->onPaletteChanged (palettes[1].id);
    EXPECT_EQ (screen->paletteId, palettes[1].id);
    EXPECT_EQ (stored ("keyPalette"), palettes[1].id);

    panel->onPaletteChanged ("no-such-palette");
    EXPECT_EQ (screen->paletteId, palettes[0].id);
    EXPECT_EQ (stored ("keyPalette"), palettes[0].id);
}

TEST_F (SettingsHookup, EditorViewAbsentShowsPageViewAndTheSwitchSavesContinuous)
{
    ASSERT_FALSE (stored ("editorView").has_value());
    EXPECT_TRUE (screen->settingsValues (0).editorPaged);
    auto& list = panel->displayPage()->editorViewList();
    EXPECT_EQ (list.getSelectedId(), 1);
    list.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (stored ("editorView"), "continuous");
    EXPECT_FALSE (screen->settingsValues (0).editorPaged);

    panel->onEditorPaperChanged (true);
    EXPECT_EQ (stored ("editorPaper"), "letter");
    EXPECT_TRUE (screen->settingsValues (0).editorLetter);
}

TEST_F (SettingsHookup, ViewOptionsApplyAtOnceAndAreSaved)
{
    panel->onShowNoteNamesChanged (false);
    panel->onShowFingersChanged (false);
    panel->onNoteWritingChanged (mv::NoteWriting::solfege);
    panel->onScoreOptionsChanged ({ 1, 1, true });
    EXPECT_FALSE (screen->scoreView.showNoteNames);
    EXPECT_FALSE (screen->keyboardPanel.keys.showFingers);
    EXPECT_EQ (screen->scoreView.writing, mv::NoteWriting::solfege);
    EXPECT_TRUE (screen->scoreView.scoreOptions == (mv::solfege::ScoreOptions{ 1, 1, true }));
    EXPECT_EQ (stored ("showNoteNames"), "0");
    EXPECT_EQ (stored ("showFingers"), "0");
    EXPECT_EQ (stored ("noteWriting"), "solfege");
    EXPECT_EQ (stored ("scoreAccidentals"), "key");
    EXPECT_EQ (stored ("scoreNamesPlace"), "above");
    EXPECT_EQ (stored ("scoreColourNotes"), "1");

    mv::ChordOptions chords;
    chords.gridPerLine = 6;
    chords.bass = false;
    panel->onChordOptionsChanged (chords);
    EXPECT_EQ (screen->chordOptions.gridPerLine, 6);
    EXPECT_EQ (stored ("chordGridPerLine"), "6");
    EXPECT_EQ (stored ("chordBass"), "0");

    // The values the next dialog opens with follow what was changed.
    const auto values = screen->settingsValues (3);
    EXPECT_EQ (values.initialTab, 3);
    EXPECT_FALSE (values.showNoteNames);
    EXPECT_EQ (values.noteWriting, mv::NoteWriting::solfege);
    EXPECT_EQ (values.chordOptions.gridPerLine, 6);
}

TEST_F (SettingsHookup, CelebrationsSwitchedOffStopARunningOne)
{
    screen->celebration.setBounds (0, 0, 400, 300);
    screen->celebration.start (100, true, 7);
    screen->celebrating = true;
    ASSERT_TRUE (screen->celebration.isRunning());
    panel->onFunModeChanged (false);
    EXPECT_FALSE (screen->celebration.isRunning());
    EXPECT_FALSE (screen->celebrating);
    EXPECT_EQ (stored ("funMode"), "0");
}

TEST_F (SettingsHookup, InstrumentChoice)
{
    const auto row = [] (const char* id) { return mv::instruments::find (id)->index; };

    panel->onInstrumentChanged ("droit-synthese");
    EXPECT_EQ (screen->instrumentId, "droit-synthese");
    EXPECT_EQ (screen->sound.currentInstrument(), row ("droit-synthese"));
    EXPECT_EQ (stored ("soundInstrument"), "droit-synthese");

    // No bank is installed: the first entry plays, and the request is kept for later.
    panel->onInstrumentChanged ("queue");
    EXPECT_EQ (screen->instrumentId, "piano-synthese");
    EXPECT_EQ (screen->sound.currentInstrument(), 0);
    EXPECT_EQ (stored ("soundInstrument"), "queue");

    // An organ lesson keeps its own sound and shows it; the choice is saved for the next song.
    const auto organFile = home.root.getChildFile ("orgue.luam");
    ASSERT_TRUE (organFile.replaceWithText ("song { format = 'luam', version = '0.5', title = 'Orgue' }\n"
                                            "track 'Orgue' { instrument = 'organ' }\n"
                                            "notes('1:1', 'Orgue', 'C4')\nnotes('2:1', 'Orgue', 'E4')\n"));
    screen->loadChosenFile (organFile);
    ASSERT_TRUE (screen->organMode);
    const int organRow = screen->sound.currentInstrument();
    EXPECT_EQ (organRow, screen->songOrganInstrument);
    EXPECT_EQ (screen->settingsValues (1).instrumentId, mv::instruments::at (organRow)->identifier);
    EXPECT_TRUE (screen->settingsValues (1).organLesson);

    panel->onInstrumentChanged ("synthe-solo");
    EXPECT_EQ (screen->instrumentId, "synthe-solo");
    EXPECT_EQ (screen->sound.currentInstrument(), organRow);
    EXPECT_EQ (stored ("soundInstrument"), "synthe-solo");
    EXPECT_EQ (screen->settingsValues (1).instrumentId, mv::instruments::at (organRow)->identifier);
}

TEST_F (SettingsHookup, LearningADivisionArmsTheHubAndCancellingDisarmsIt)
{
    panel->onLearnDivision (mv::organ::Division::swell);
    EXPECT_EQ (screen->learnDivision, mv::organ::Division::swell);
    EXPECT_TRUE (screen->noteInput->isLearnArmed());

    panel->onCancelLearn();
    EXPECT_FALSE (screen->learnDivision.has_value());
    EXPECT_FALSE (screen->noteInput->isLearnArmed());
}

TEST_F (SettingsHookup, ALearnedKeyboardReachesTheOpenPanelsRows)
{
    screen->settingsPanel = panel.get();
    auto& page = *panel->instrumentPage();
    panel->onLearnDivision (mv::organ::Division::swell);
    screen->noteInput->setDeviceInfo (2, "kbd-2", "Clavier");
    screen->noteInput->processMessage (2, false, juce::MidiMessage::noteOn (3, 60, 0.8f));
    screen->pollMidiDevices();

    EXPECT_FALSE (screen->learnDivision.has_value());
    ASSERT_EQ (page.console().bindings.size(), 1u);
    EXPECT_EQ (page.console().bindings[0].device, "kbd-2");
    EXPECT_EQ (page.console().bindings[0].channel, 3);
    EXPECT_EQ (page.console().bindings[0].division, mv::organ::Division::swell);
    EXPECT_EQ (stored ("organConsole"), screen->organConsoleText);

    // With the dialog gone, a learn that caught nothing ends without a change.
    screen->settingsPanel = nullptr;
    screen->learnDivision = mv::organ::Division::great;
    screen->pollMidiDevices();
    EXPECT_FALSE (screen->learnDivision.has_value());
    EXPECT_EQ (screen->organConsole.bindings.size(), 1u);
}

TEST_F (SettingsHookup, ConsoleIsAppliedToTheHubAndSaved)
{
    mv::organ::Console console;
    console.bindings = { { "ped", "Pedalier", 0, mv::organ::Division::pedal } };
    panel->onConsoleChanged (console);
    EXPECT_EQ (screen->noteInput->getConsole().bindings.size(), 1u);
    EXPECT_EQ (stored ("organConsole"), screen->organConsoleText);

    panel->onConsoleChanged ({});
    EXPECT_TRUE (screen->organConsole.bindings.empty());
    EXPECT_FALSE (stored ("organConsole").has_value());
}

TEST_F (SettingsHookup, NoticesReachTheOpenPanel)
{
    screen->settingsPanel = panel.get();
    screen->showNotice ("Micro indisponible : test");
    EXPECT_EQ (panel->instrumentPage()->warningLine().getText(), "Micro indisponible : test");
    EXPECT_TRUE (panel->instrumentPage()->hasWarning());
}

TEST_F (SettingsHookup, PreviewNoteSoundsBrieflyWhereTheRoutingSays)
{
    const auto sent = [this] (std::uint8_t kind, int note)
    {
        for (int i = 0; i < screen->sound.pendingMessages(); ++i)
            if (const auto m = screen->sound.pendingMessage (i); (m.status & 0xf0) == kind && m.data1 == note)
                return true;
        return false;
    };

    panel->onPreviewNote (64);
    EXPECT_TRUE (sent (0x90, 64));
    EXPECT_FALSE (sent (0x80, 64));
    // The release follows on a timer, which a busy machine may run late.
    for (int i = 0; i < 1000 && !sent (0x80, 64); ++i)
        pump (10);
    EXPECT_TRUE (sent (0x80, 64));

    // Towards the external piano only: the program's own sound stays silent.
    screen->setSoundRouting (2);
    panel->onPreviewNote (67);
    EXPECT_FALSE (sent (0x90, 67));
    pump (900); // the one-shot ends before the test does
}

TEST (SettingsHookupSnapshotForm, SavesNothing)
{
    apptest::ScratchHome home;
    mv::settings::write (mv::settings::funMode, true);
    const auto before = settingsFileText();
    {
        MainComponent screen (false);
        screen.setSize (1280, 800);
        SettingsPanel panel (screen.settingsValues (0));
        screen.installSettingsCallbacks (panel);
        panel.onFunModeChanged (false);
        panel.onPaletteChanged ("no-such-palette");
        panel.onPcOctaveChanged (1, 50);
        panel.onPedalSplitChanged (true, 45);
        panel.onInstrumentChanged ("droit-synthese");
        panel.onEditorViewChanged (false);
        panel.onChordOptionsChanged ({});
        EXPECT_FALSE (screen.funMode);
        EXPECT_EQ (screen.organPedalSplit, 43);
    }
    mv::deleteAppSettings();
    EXPECT_EQ (settingsFileText(), before);
}

TEST (SettingsSnapshot, PanelPagesAndInstrumentList)
{
    apptest::ScratchHome home;
    mv::settings::write (mv::settings::funMode, true);
    const auto before = settingsFileText();
    const auto folder = home.root.getChildFile ("shots");
    folder.createDirectory();
    const auto shot = [&folder] (const juce::String& line)
    {
        auto words = juce::StringArray::fromTokens (line, " ", "");
        const auto file = folder.getChildFile ("out.png");
        file.deleteFile();
        if (!mv::MorivaneApp::takeSnapshot (words, file.getFullPathName()))
            return juce::Image();
        return juce::ImageFileFormat::loadFrom (file);
    };

    const auto instrumentPage = shot ("--settings-tab instrument --no-banks --console");
    ASSERT_TRUE (instrumentPage.isValid());
    EXPECT_EQ (instrumentPage.getWidth(), 460);
    EXPECT_GE (instrumentPage.getHeight(), 640);
    // With an organ chosen the page takes its organ section (the split and the console rows),
    // which fits the dialog's smallest height now that the notes above it take only their lines.
    const auto organPage = shot ("--settings-tab instrument --no-banks --console --instrument fonds8");
    ASSERT_TRUE (organPage.isValid());
    EXPECT_GE (organPage.getHeight(), instrumentPage.getHeight());

    const auto editor = shot ("--settings --custom-editor finger");
    ASSERT_TRUE (editor.isValid());
    EXPECT_EQ (editor.getWidth(), 460);
    EXPECT_EQ (mv::keycolours::currentCustomColours().mode, mv::keycolours::CustomColours::finger);
    mv::keycolours::setCustomColours ({});

    // The custom colours start from a palette and take a mode before anything is drawn; an
    // unknown palette fails the snapshot.
    ASSERT_TRUE (shot ("--settings --custom-from hands --custom-mode note").isValid());
    const auto hands = mv::keycolours::findPalette ("hands");
    ASSERT_NE (hands, nullptr);
    EXPECT_EQ (mv::keycolours::currentCustomColours(),
               [&]
               {
                   auto expected = mv::keycolours::customFromPalette ({}, *hands);
                   expected.mode = mv::keycolours::CustomColours::note;
                   return expected;
               }());
    mv::keycolours::setCustomColours ({});
    EXPECT_FALSE (shot ("--settings --custom-from nosuch").isValid());
    EXPECT_EQ (mv::keycolours::currentCustomColours(), mv::keycolours::CustomColours{});

    // Every catalogue entry on its own 24 px row, with 4 px above and below.
    const auto list = shot ("--settings-tab instrument --instrument-list");
    ASSERT_TRUE (list.isValid());
    EXPECT_EQ (list.getWidth(), 360);
    EXPECT_EQ ((list.getHeight() - 8) % 24, 0);

    mv::deleteAppSettings();
    EXPECT_EQ (settingsFileText(), before);
}

//==============================================================================
juce::Array<juce::DialogWindow*> openDialogs()
{
    juce::Array<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            found.add (dialog);
    return found;
}

using apptest::haveScreen;

TEST (SettingsDialog, OnScreenOneDialogBroughtForwardClosedAndGoneWithTheScreen)
{
    ASSERT_TRUE (haveScreen());
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    apptest::ScratchHome home;
    auto screen = std::make_unique<MainComponent> (SettingsHookup::interactiveForm());
    screen->setSize (1280, 800);

    screen->settingsButton.triggerClick();
    pump (50);
    ASSERT_EQ (openDialogs().size(), 1);
    auto* window = openDialogs()[0];
    EXPECT_EQ (window->getName(), mv::utf8 ("Paramètres"));
    EXPECT_EQ (screen->settingsWindow.getComponent(), window);
    ASSERT_NE (screen->settingsPanel.getComponent(), nullptr);
    EXPECT_EQ (window->getContentComponent(), screen->settingsPanel.getComponent());
    EXPECT_EQ (window->getContentComponent()->getWidth(), 460);

    // A second press brings the same dialog forward.
    screen->settingsButton.triggerClick();
    pump (50);
    EXPECT_EQ (openDialogs().size(), 1);
    EXPECT_EQ (screen->settingsWindow.getComponent(), window);

    // "Fermer" closes it; the next press opens a new one.
    screen->settingsPanel->closeButton().triggerClick();
    pump (50);
    for (int i = 0; i < 50 && !openDialogs().isEmpty(); ++i)
        pump (10);
    EXPECT_TRUE (openDialogs().isEmpty());
    EXPECT_EQ (screen->settingsWindow.getComponent(), nullptr);

    screen->settingsButton.triggerClick();
    pump (50);
    ASSERT_EQ (openDialogs().size(), 1);

    // A learn pending when the screen goes: the window goes with it and its panel no longer
    // calls into the screen (the panel's own teardown would cancel the learn).
    screen->settingsPanel->onLearnDivision (mv::organ::Division::great);
    screen.reset();
    EXPECT_TRUE (openDialogs().isEmpty());
    pump (50);
    EXPECT_TRUE (openDialogs().isEmpty());
}

TEST (SettingsDialog, OnScreenALearnAndASoundCheckReachTheDialogTheButtonOpened)
{
    ASSERT_TRUE (haveScreen());
    ASSERT_TRUE (mv::i18n::setLanguage ("fr"));
    apptest::ScratchHome home;
    // A grand piano bank that is installed but broken, so that choosing it fails to load.
    mv::test::TemporaryFolder banks;
    mv::test::writeBank (banks.path() / "salamander", "ktr-piano-instrument\nsample 1 0 100\n", 400);
    home.set ("MORIVANE_SOUNDS", banks.file());
    auto screen = std::make_unique<MainComponent> (SettingsHookup::interactiveForm());
    screen->setSize (1280, 800);
    screen->setInstrument ("fonds8");

    screen->settingsButton.triggerClick();
    pump (50);
    auto* panel = screen->settingsPanel.getComponent();
    ASSERT_NE (panel, nullptr);
    auto& page = *panel->instrumentPage();
    ASSERT_TRUE (page.organSectionVisible());

    // "Apprendre" on the Récit row, then a note from a keyboard: the poll completes the learn.
    page.row (1).learn.triggerClick();
    pump (50);
    EXPECT_TRUE (page.isLearning());
    EXPECT_EQ (screen->learnDivision, mv::organ::Division::swell);
    EXPECT_TRUE (screen->noteInput->isLearnArmed());
    screen->noteInput->setDeviceInfo (2, "kbd-2", "Clavier");
    screen->noteInput->processMessage (2, false, juce::MidiMessage::noteOn (3, 60, 0.8f));
    screen->pollMidiDevices();
    EXPECT_FALSE (page.isLearning());
    EXPECT_FALSE (screen->learnDivision.has_value());
    ASSERT_EQ (page.console().bindings.size(), 1u);
    EXPECT_EQ (page.console().bindings[0].device, "kbd-2");
    EXPECT_EQ (page.console().bindings[0].division, mv::organ::Division::swell);
    EXPECT_EQ (stored ("organConsole"), screen->organConsoleText);

    // The broken piano chosen on the page: the sound check's notice shows on the page too.
    panel->onInstrumentChanged ("queue");
    for (int i = 0; i < 60 && screen->soundNotice.text.isEmpty(); ++i)
        pump (100);
    ASSERT_TRUE (screen->soundNotice.text.isNotEmpty());
    EXPECT_EQ (page.warningLine().getText(), screen->soundNotice.text);
    EXPECT_EQ (stored ("soundInstrument"), "queue");

    screen.reset();
    pump (50);
    EXPECT_TRUE (openDialogs().isEmpty());
}
} // namespace
