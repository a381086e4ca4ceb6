#pragma once

/** The About panel: the logo on its banner, the product's name and version, the publisher, the
    legal notice and a link to the product's web site, with buttons to the credits and to close.

    The main screen shows it in its own dialog window ("À propos") with the application's
    version, or an empty text when there is no application object; the snapshot mode renders it.
    The owner sets both callbacks. Message thread only. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mv
{
class AboutPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 440, panelHeight = 360;

    /** The web site the link opens, and the host name it shows. */
    static juce::String webAddress();
    static juce::String webHost();

    explicit AboutPanel (const juce::String& version);

    std::function<void()> onCredits;
    std::function<void()> onClose;

    juce::Label productName, versionLabel, publisherLabel, legalLabel;
    /** Built with its fixed address: nothing from outside reaches the command that opens the
        browser. (JUCE's URL assignment copies an empty block through memcpy from null, so the
        address is given at construction, which copies safely.) */
    juce::HyperlinkButton webLink{ webHost(), juce::URL (webAddress()) };
    juce::TextButton creditsButton, closeButton;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace mv
