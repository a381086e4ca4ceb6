#pragma once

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
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
} // namespace mv
