#pragma once

#include "StudioLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mv
{
/** The application object: reads the command line, picks the UI language and opens the main
    window. Message thread only. */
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

    /** Renders the main screen in the state the words ask for ("--width", "--song",
        "--display", "--hands"...) into a PNG; true when the image was written. Message thread,
        before the message loop runs. */
    static bool takeSnapshot (const juce::StringArray& words, const juce::String& imageFile);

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
