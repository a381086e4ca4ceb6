#pragma once

#include "look/StudioLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
/** The version the program reports (About, the snapshot of About). */
inline constexpr const char* appVersion = "0.1.4";

/** The application object: reads the command line, takes over former folders, picks the UI
    language and letter note names, and opens the main window (or renders a snapshot and
    quits); at the end shuts down in order. Message thread only. */
class MorivaneApp : public juce::JUCEApplication
{
public:
    MorivaneApp() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }
    /** Closes the topmost panel of the main screen; always true. */
    bool backButtonPressed() override;

    /** The shutdown order: recognition workers cancelled and joined, an open library browser
        closed and a detached add cancelled, joined and cleaned up, then the window (and its
        main screen) deleted, then the settings store, which writes pending changes. */
    static void closeInOrder (std::unique_ptr<juce::DocumentWindow>& window);

    /** Renders the main screen in the state the words ask for ("--width", "--song",
        "--display", "--hands"...) into a PNG; true when the image was written. Message thread,
        before the message loop runs. */
    static bool takeSnapshot (const juce::StringArray& words, const juce::String& imageFile);

    /** "--about", "--credits" or "--library" (first match): that dialog drawn alone at scale 1;
        an invalid image when none of the three is asked for. */
    static juce::Image panelSnapshot (const juce::StringArray& words);

    /** The word after the option, unquoted; the fallback when the option is absent or last. */
    static juce::String optionValue (const juce::StringArray& words, const char* option,
                                     const juce::String& fallback);

private:
    // The look and feel of every window that sets none of its own (the library browser and
    // other dialogs, alert boxes, tooltips), so that their texts go through the shaping layer
    // too. Made the default before the first window opens and no longer the default once the
    // main window is gone; the object lives as long as the application, after every window.
    std::unique_ptr<StudioLookAndFeel> windowLook;
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
} // namespace mv
