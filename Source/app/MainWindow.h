#pragma once

/** The program's window: a resizable document window on a black background whose content is
    the interactive main screen.

    A change of the UI language rebuilds the whole screen: the screen's language menu calls
    onLanguageChanged, which stores the language and posts the rebuild (the old screen is still
    inside its own menu handler then, so it must not be deleted there). The rebuild dismisses
    every modal component, builds a fresh screen (every text in the new language, every setting
    read again) and carries the song being practised over: a song of the song box's fixed part
    by its index, any other song (a file, a library piece, a take) as a copy. Message thread
    only. */

#include "MainComponent.h"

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

    /** Builds a main screen and makes it the window's content (the previous one is deleted):
        with a song, the song is opened under "Fichiers ouverts"; otherwise the song-box index
        is selected. */
    void createContent (int songIndex, const std::optional<Song>& song);

    MainComponent* mainComponent() const { return dynamic_cast<MainComponent*> (getContentComponent()); }

    void closeButtonPressed() override;

    /** With the environment variable QP_REPORT_FIRST_PAINT set (start-up measurements), the
        first painted frame prints "first paint <milliseconds since the epoch>" and ends the
        program. Otherwise nothing. */
    void paintOverChildren (juce::Graphics&) override;

private:
    /** The posted rebuild: the window, and the song to carry over. */
    struct Rebuild
    {
        juce::Component::SafePointer<MainWindow> window;
        int songIndex = 0;
        std::optional<Song> song;
    };

    void onLanguageChanged (MainComponent& screen, const juce::String& code);
    static void rebuildContent (const Rebuild& rebuild);

    MainComponent::Options options;
    bool painted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace mv
