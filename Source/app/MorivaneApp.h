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

private:
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
} // namespace mv
