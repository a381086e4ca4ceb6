#pragma once

/** The program's window: a resizable document window on a black background whose content is
    the interactive main screen.

    A change of the UI language rebuilds the whole screen: the screen's language menu calls
    onLanguageChanged, which stores the language and posts the rebuild (the old screen is still
    inside its own menu handler then, so it must not be deleted there). The rebuild dismisses
    every modal component, builds a fresh screen (every text in the new language, every setting
    read again) and hands the practice over (MainComponent::Handover): the song being practised
    (a song of the song box's fixed part by its index, any other song, a file, a library piece,
    a take, as a copy with its learner's file), the loaded library, the speed and the loop.
    Message thread only. */

#include "app/mainscreen/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace mv
{
class MainWindow : public juce::DocumentWindow
{
public:
    /** The window with an interactive screen; tests give their screen options (devices). */
    MainWindow();
    explicit MainWindow (const MainComponent::Options& screenOptions);

    /** Builds a main screen and makes it the window's content (the previous one is deleted);
        the new screen takes the practice over from the handover. */
    void createContent (const MainComponent::Handover& handover);

    MainComponent* mainComponent() const { return dynamic_cast<MainComponent*> (getContentComponent()); }

    void closeButtonPressed() override;

    /** With the environment variable QP_REPORT_FIRST_PAINT set (start-up measurements), the
        first painted frame prints "first paint <milliseconds since the epoch>" and ends the
        program. With QP_OPEN_AT_START set, it opens that window (openAtStart). Otherwise
        nothing. */
    void paintOverChildren (juce::Graphics&) override;

    /** With the environment variable QP_OPEN_AT_START set to "library", "settings", "editor",
        "calibration" or "import" (the idle measure, bench/idle-cpu.sh), that window is opened
        after the first painted frame, as the learner's click on its button opens it; "import"
        opens the review of a score read, on the import tour's sample. */
    void openAtStart (const juce::String& what);

private:
    /** The posted rebuild: the window, and what the new screen takes over. */
    struct Rebuild
    {
        juce::Component::SafePointer<MainWindow> window;
        MainComponent::Handover handover;
    };

    void onLanguageChanged (MainComponent& screen, const juce::String& code);
    static void rebuildContent (const Rebuild& rebuild);

    MainComponent::Options options;
    bool painted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace mv
