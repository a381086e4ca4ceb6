// The main screen's way into the song library: the shipped index read once on a thread of its
// own, then the library browser in a dialog window; a failed read can be retried or skipped
// for the learner's own scores.

#include "MainComponent.h"
#include "i18n/Translation.h"
#include "library/LibraryBrowser.h"

namespace mv
{
juce::File MainComponent::shippedLibraryFolder() const
{
    return libraryLocation != juce::File() ? libraryLocation : libraryFolder();
}

void MainComponent::showLibraryBrowser()
{
    if (libraryLoaded)
    {
        openLibraryWindow();
        return;
    }
    if (libraryLoader != nullptr)
        return;

    libraryLoader = std::make_unique<LibraryLoader> (shippedLibraryFolder());
    libraryLoader->startThread();
    libraryButton.setEnabled (false);
    updateStatus();
}

void MainComponent::openLibraryWindow()
{
    juce::Component::SafePointer<MainComponent> screen (this);
    libraryWindow =
        LibraryBrowser::showDialog (this, library,
                                    [screen] (int piece, bool listen, std::vector<int> order)
                                    {
                                        if (screen != nullptr)
                                            screen->listenToLibraryList (piece, listen, std::move (order));
                                    });
}

void MainComponent::pollLibraryLoad()
{
    if (libraryLoader == nullptr || !libraryLoader->isDone())
        return;

    // The thread has set its flag last: waiting for it to end takes no time now.
    const std::unique_ptr<LibraryLoader> loader (std::move (libraryLoader));
    loader->stopThread (-1);
    libraryButton.setEnabled (true);

    library = std::move (loader->result);
    if (library.folder == juce::File())
        library.folder = loader->folder;
    updateStatus();

    if (loader->ok)
    {
        libraryLoaded = true;
        openLibraryWindow();
        return;
    }

    const auto box = libraryFailureBox (loader->error);
    juce::Component::SafePointer<MainComponent> screen (this);
    auto answer = [screen] (int result)
    {
        if (screen != nullptr)
            screen->handleLibraryFailureChoice (result);
    };
    if (libraryFailurePrompt)
        libraryFailurePrompt (box, std::move (answer));
    else if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        juce::AlertWindow::showAsync (box.withAssociatedComponent (this), std::move (answer));
}

juce::MessageBoxOptions MainComponent::libraryFailureBox (const juce::String& error)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (tr ("Bibliothèque"))
        .withMessage (i18n::translateWithArgs ("La bibliothèque livrée n'a pas pu être lue. %1", { error }))
        .withButton (tr ("Réessayer"))
        .withButton (tr ("Ouvrir Mes partitions"))
        .withButton (tr ("Fermer"));
}

void MainComponent::handleLibraryFailureChoice (int result)
{
    if (result == 1)
        showLibraryBrowser();
    else if (result == 2)
        openLibraryWindow();
}
} // namespace mv
