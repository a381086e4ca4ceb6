#include "MorivaneApp.h"

#include "CommandLine.h"
#include "MainWindow.h"
#include "platform/AppSettings.h"
#include "platform/FolderMigration.h"
#include "platform/ProgramFolders.h"
#include "platform/SettingsKeys.h"

#include "i18n/Languages.h"
#include "i18n/NoteNames.h"
#include "i18n/ProductName.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"
#include "library/LibraryBrowser.h"
#include "recognition/model/OmrWorkers.h"

#include <clocale>

namespace mv
{

const juce::String MorivaneApp::getApplicationName() { return utf8 (productName); }

const juce::String MorivaneApp::getApplicationVersion() { return appVersion; }

void MorivaneApp::initialise (const juce::String& commandLine)
{
    // Case folding of accented letters needs a UTF-8 character type; numbers stay in "C".
    std::setlocale (LC_CTYPE, "C.UTF-8");

    const auto words = commandline::splitWords (commandLine);
    const bool snapshotMode = words.contains ("--snapshot");

    // Before the settings file is first read, so that a former one is the one read.
    if (!snapshotMode)
        for (const auto& line : commandline::migrationLogLines (
                 migrateFormerFolders (folders::configHome(), folders::dataHome(), folders::documentsHome())))
            juce::Logger::writeToLog (line);

    commandline::chooseLanguage (words, settings::read (settings::language), i18n::systemLanguage(),
                                 [] (const juce::String& code) { return i18n::setLanguage (code); });
    i18n::setNoteLetters (
        commandline::chooseNoteLetters (words, [] { return settings::read (settings::noteLetters); }));

    windowLook = std::make_unique<StudioLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (windowLook.get());

    // Pictures are rendered off screen: no display is needed.
    if (snapshotMode)
    {
        setApplicationReturnValue (takeSnapshot (words, commandline::valueAfter (words, "--snapshot")) ? 0
                                                                                                       : 1);
        quit();
        return;
    }

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        juce::Logger::writeToLog (utf8 ("Aucun écran disponible : la fenêtre ne peut pas s'ouvrir."));
        setApplicationReturnValue (1);
        quit();
        return;
    }

    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow>();
}

void MorivaneApp::shutdown()
{
    closeInOrder (mainWindow);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MorivaneApp::closeInOrder (std::unique_ptr<juce::DocumentWindow>& window)
{
    // Recognition workers post into windows and read with the cached models: stop and join
    // them, and release the models, while everything they may touch still exists.
    shutdownOmrWorkers();
    // A library browser left open holds the screen's library, and an add handed over by a
    // closed browser still runs: close the one and cancel, join and clean up the other before
    // the screen goes, so that no add outlives the program.
    LibraryBrowser::closeForShutdown();
    window.reset();
    // Writes what is still pending.
    deleteAppSettings();
}

bool MorivaneApp::backButtonPressed()
{
    if (auto* window = dynamic_cast<MainWindow*> (mainWindow.get()))
        if (auto* screen = window->mainComponent())
            return screen->closeTopmostPanel();
    return true;
}
} // namespace mv
