#include "MainWindow.h"

#include "i18n/ProductName.h"
#include "i18n/Utf8.h"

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

void MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
} // namespace mv
