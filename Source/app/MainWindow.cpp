#include "MainWindow.h"

#include "i18n/ProductName.h"
#include "i18n/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace mv
{
MainWindow::MainWindow()
    : DocumentWindow (utf8 (productName), juce::Colour (0xff1d2230), DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (900, 560, 4000, 3000);
    createContent();
    centreWithSize (1280, 800);
    setVisible (true);
}

void MainWindow::createContent()
{
    // The window owns the screen; the old one (if any) goes before the new one is built.
    clearContentComponent();
    setContentOwned (new MainComponent (true), false);
}

void MainWindow::paintOverChildren (juce::Graphics& g)
{
    DocumentWindow::paintOverChildren (g);
    if (painted)
        return;
    painted = true;
    if (std::getenv ("QP_REPORT_FIRST_PAINT") == nullptr)
        return;
    const auto now =
        std::chrono::duration<double, std::milli> (std::chrono::system_clock::now().time_since_epoch());
    std::printf ("first paint %.3f\n", now.count());
    std::fflush (stdout);
    juce::MessageManager::callAsync ([] { juce::JUCEApplication::quit(); });
}

void MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
} // namespace mv
