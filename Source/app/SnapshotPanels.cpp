// The dialogs the snapshot mode can draw on their own: About, Credits and the library browser.

#include "MorivaneApp.h"
#include "library/Library.h"
#include "library/LibraryBrowser.h"
#include "settings/AboutPanel.h"
#include "settings/CreditsPanel.h"
#include "sound/InstrumentCatalogue.h"

namespace mv
{
namespace
{
juce::Image render (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }
} // namespace

juce::Image MorivaneApp::panelSnapshot (const juce::StringArray& words)
{
    if (words.contains ("--about"))
    {
        AboutPanel about (appVersion);
        return render (about);
    }

    if (words.contains ("--credits"))
    {
        const auto scores = CreditsPanel::bulletText (libraryFolder().getChildFile ("CREDITS.txt"));
        CreditsPanel credits (CreditsPanel::standardSections (instruments::soundCredits(), scores), 700, 640);
        return render (credits);
    }

    if (words.contains ("--library"))
    {
        Library library;
        juce::String error;
        if (!Library::load (libraryFolder(), library, error))
            library = Library();

        // The picture shows the browser as it is without the editor: the hooks of the main
        // screen built for the snapshot are set aside meanwhile.
        auto& hooks = LibraryBrowser::editorHooks();
        const auto kept = hooks;
        hooks = {};
        juce::Image image;
        {
            LibraryBrowser browser (library, [] (int, bool, std::vector<int>) {});
            const int width = optionValue (words, "--library", "1060").getIntValue();
            browser.setSize (width < 400 ? 1060 : width, 660);
            image = render (browser);
        }
        hooks = kept;
        return image;
    }
    return {};
}
} // namespace mv
