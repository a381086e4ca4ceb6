#pragma once

/** The program's window: a resizable document window whose content is the interactive main
    screen. Message thread only. */

#include "MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace mv
{
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow();

    /** Builds the interactive main screen and makes it the window's content. */
    void createContent();

    MainComponent* mainComponent() const { return dynamic_cast<MainComponent*> (getContentComponent()); }

    void closeButtonPressed() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace mv
