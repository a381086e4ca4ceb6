/*
 * Builds the window around a main screen and replaces that screen when the language changes. The
 * change arrives through the screen's own callback, is stored, and travels with the practice state
 * in a posted message that builds the successor. The first paint also serves two environment
 * variables, one opening a chosen window, the other printing a time and quitting. Closing only
 * requests a quit; the window is deleted later, during the application's shutdown.
 */
#include "MainWindow.h"

#include "i18n/ProductName.h"
#include "i18n/Utf8.h"
#include "platform/ConfigureEchoFilter.h"
#include "platform/SettingsKeys.h"
#include "platform/StrandedXEvents.h"
#include "recognition/review/ImportReview.h"
#include "settings/MicCalibrationPanel.h"
#include "settings/TourSnapshot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace mv
{
namespace
{
MainComponent::Options interactiveScreen()
{
    MainComponent::Options options;
    options.interactive = true;
    return options;
}
} // namespace

MainWindow::MainWindow()
    : MainWindow (interactiveScreen())
{
}

MainWindow::MainWindow (const MainComponent::Options& screenOptions)
    : DocumentWindow (utf8 (productName), juce::Colour (0xff000000), DocumentWindow::allButtons)
    , options (screenOptions)
{
    setUsingNativeTitleBar (true);
    createContent ({});
    setResizable (true, true);
    setResizeLimits (900, 560, 4000, 3000);
    centreWithSize (1280, 800);
    setVisible (true);
    startStrandedXEventWatch();
    startConfigureEchoFilter();
}

void MainWindow::createContent (const MainComponent::Handover& handover)
{
    auto* screen = new MainComponent (options);
    screen->takeOver (handover);
    // The callback is a member of the screen it captures, so the raw pointer cannot outlive its
    // target.
    screen->languageChanged = [this, screen] (const juce::String& code)
    { onLanguageChanged (*screen, code); };
    // The old screen is deleted here, after the new one was built.
    setContentOwned (screen, false);
}

void MainWindow::onLanguageChanged (MainComponent& screen, const juce::String& code)
{
    // A non-interactive screen changes language without touching the stored setting.
    if (screen.interactive)
        settings::write (settings::language, code);

    Rebuild rebuild;
    rebuild.window = this;
    // Read while the old screen is certainly alive; the posted call then works from this copy.
    rebuild.handover = screen.handover();
    juce::MessageManager::callAsync ([rebuild] { rebuildContent (rebuild); });
}

void MainWindow::rebuildContent (const Rebuild& rebuild)
{
    // Null when the window was deleted between the posting and this call; there is nothing left to
    // rebuild then.
    auto* window = rebuild.window.getComponent();
    if (window == nullptr)
        return;
    // Dismissed windows are deleted by the framework later; the old screen deletes the ones
    // it opened itself before it goes (its destructor), so none outlives it.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    window->createContent (rebuild.handover);
}

void MainWindow::paintOverChildren (juce::Graphics& g)
{
    DocumentWindow::paintOverChildren (g);
    if (painted)
        return;
    // Set before anything is posted, so later frames stop at the test above and neither action is
    // repeated.
    painted = true;
    // Posted so that the window opens after this paint has returned. With both variables set, this
    // message is queued ahead of the quit below.
    if (const char* name = std::getenv ("QP_OPEN_AT_START"))
        juce::MessageManager::callAsync (
            [window = juce::Component::SafePointer<MainWindow> (this), what = juce::String (name)]
            {
                if (window != nullptr)
                    window->openAtStart (what);
            });
    if (std::getenv ("QP_REPORT_FIRST_PAINT") == nullptr)
        return;
    // Wall-clock time, not a steady counter, so that another process can compare it with the
    // moment it launched the program.
    const auto now =
        std::chrono::duration<double, std::milli> (std::chrono::system_clock::now().time_since_epoch());
    std::printf ("first paint %.3f\n", now.count());
    // Output to a pipe is buffered; flushing makes the line available before the program ends.
    std::fflush (stdout);
    juce::MessageManager::callAsync ([] { juce::JUCEApplication::quit(); });
}

void MainWindow::openAtStart (const juce::String& what)
{
    auto* screen = mainComponent();
    if (screen == nullptr)
        return;
    // Names are matched exactly, and an unknown one opens nothing.
    if (what == "library")
        screen->showLibraryBrowser();
    else if (what == "settings")
        screen->showSettings();
    else if (what == "editor")
        screen->openEditor (false);
    else if (what == "calibration")
        mic::openCalibrationWindow (screen, {});
    else if (what == "import")
        // The review as a finished reading shows it, over the sample its tour is drawn on;
        // nothing it hands back is kept.
        showImportReview (
            screen, tutorial::sampleImportResult(), [] (Song) {}, [] {}, [] (Song) {});
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
} // namespace mv
