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

    /** With the environment variable QP_REPORT_FIRST_PAINT set (start-up measurements), the
        first painted frame prints "first paint <milliseconds since the epoch>" and ends the
        program. Otherwise nothing. */
    void paintOverChildren (juce::Graphics&) override;

private:
    bool painted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace mv
