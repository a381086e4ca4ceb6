// The calibration dialog on a real (private) X server: one window at a time, saving stores the
// calibration in the settings file, closing stores nothing.

#include "settings/MicCalibrationPanel.h"

#include "app/PrivateXServer.h"
#include "app/ScratchHome.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "platform/AppSettings.h"
#include "platform/ProgramFolders.h"
#include "platform/SettingsFile.h"
#include "platform/SettingsKeys.h"
#include "practice/microphone/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace mv;
using mic::MicCalibrationPanel;

namespace
{
std::vector<juce::DialogWindow*> openDialogs()
{
    std::vector<juce::DialogWindow*> dialogs;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            dialogs.push_back (dialog);
    return dialogs;
}

bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

MicCalibrationPanel* theOnlyPanel()
{
    const auto dialogs = openDialogs();
    return dialogs.size() == 1 ? dynamic_cast<MicCalibrationPanel*> (dialogs[0]->getContentComponent())
                               : nullptr;
}

juce::String textOf (MicCalibrationPanel& panel, const char* id)
{
    return dynamic_cast<juce::Label*> (panel.findChildWithID (id))->getText();
}

/** The value in the settings file on disk, read by a store of its own. */
juce::String storedOnDisk()
{
    const auto stored = settingsfile::read (folders::settingsFile()).values;
    return stored.containsKey (settings::micCalibration.name) ? stored[settings::micCalibration.name]
                                                              : "<absent>";
}
} // namespace

TEST (MicCalibrationWindow, OneWindowSavingStoresAndClosesClosingStoresNothing)
{
    // Alone in its process (as ctest runs it) the test must find the display; after other
    // tests, the framework may already have looked for one before the private server existed.
    const bool connectedBefore = ::testing::UnitTest::GetInstance()->test_to_run_count() > 1;
    juce::String error;
    const auto display = apptest::privateDisplay (error);
    ASSERT_TRUE (display.isNotEmpty()) << error;
    if (connectedBefore && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the framework looked for a display before the private server existed; run alone";
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display " << display;
    apptest::ScratchHome home;
    ASSERT_TRUE (i18n::setLanguage ("fr"));

    const juce::String before = "v1 -62.5 -50.5 36 96 441.27 1 36:3.2";
    settings::write (settings::micCalibration, before);
    mic::KeySpectrum older;
    older.partials[0] = 1.0f;
    ASSERT_TRUE (mic::writeKeySpectraFile (mic::keySpectraFile(), { older }));
    int closed = 0;
    juce::Component parent;
    parent.setBounds (0, 0, 1000, 700);

    mic::openCalibrationWindow (&parent, [&] { ++closed; });
    mic::openCalibrationWindow (&parent, [&] { ++closed; });
    ASSERT_TRUE (pumpUntil ([] { return theOnlyPanel() != nullptr && theOnlyPanel()->isShowing(); }));
    auto* panel = theOnlyPanel();
    EXPECT_EQ (openDialogs()[0]->getName(), "Calibrer le micro");
    EXPECT_EQ (panel->getWidth(), 920);
    EXPECT_EQ (panel->getHeight(), 600);
    EXPECT_EQ (
        textOf (*panel, "stored"),
        utf8 ("Calibration enregistrée : Clavier de 61 touches (Do2 à Do7), la de référence 441.3 Hz."));
    // This machine's own sound system: a microphone, or the notice that there is none.
    if (!panel->isListening())
    {
        EXPECT_EQ (textOf (*panel, "feedback"),
                   utf8 ("Aucun micro trouvé. Branche un micro (ou autorise l'accès au "
                         "micro), puis rouvre cette fenêtre."));
    }

    // The title bar's close button: nothing stored, nobody told.
    openDialogs()[0]->closeButtonPressed();
    ASSERT_TRUE (pumpUntil ([] { return openDialogs().empty(); }));
    EXPECT_EQ (storedOnDisk(), before);
    EXPECT_EQ (closed, 0);

    // "Fermer" neither.
    mic::openCalibrationWindow (&parent, [&] { ++closed; });
    ASSERT_TRUE (pumpUntil ([] { return theOnlyPanel() != nullptr; }));
    dynamic_cast<juce::Button*> (theOnlyPanel()->findChildWithID ("close"))->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return openDialogs().empty(); }));
    EXPECT_EQ (storedOnDisk(), before);
    EXPECT_EQ (closed, 0);

    // A finished calibration (noise skipped, 37-key preset, its three As skipped) is saved; the
    // steps are done with a (silent) microphone, as without one the window asks for none.
    auto microphone = std::make_shared<mictest::FakeMicrophone>();
    mic::openCalibrationWindow (
        &parent, [&] { ++closed; }, mictest::fakeDeviceType (microphone));
    ASSERT_TRUE (pumpUntil ([] { return theOnlyPanel() != nullptr; }));
    panel = theOnlyPanel();
    auto click = [&] (const char* id)
    {
        dynamic_cast<juce::Button*> (panel->findChildWithID (id))->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    };
    click ("skip");
    dynamic_cast<juce::ComboBox*> (panel->findChildWithID ("keyboardSize"))
        ->setSelectedId (6, juce::sendNotificationSync);
    for (int i = 0; i < 3; ++i)
        click ("skip");
    ASSERT_EQ (panel->calibrator().getStep(), mic::Calibrator::done);

    click ("save");
    ASSERT_TRUE (pumpUntil ([] { return openDialogs().empty(); }));
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (storedOnDisk(), "v1 -70 -50 48 84 440 1");

    // The key spectra of this calibration (none were played) replace those of an older one.
    mic::KeySpectra read{ mic::KeySpectrum() };
    EXPECT_TRUE (mic::keySpectraFile().isAChildOf (folders::settingsFile().getParentDirectory()));
    EXPECT_TRUE (mic::parseKeySpectra (mic::keySpectraFile().loadFileAsString().toStdString(), read));
    EXPECT_TRUE (read.empty());
}
