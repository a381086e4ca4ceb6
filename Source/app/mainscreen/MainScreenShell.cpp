// The main screen's shell hooks: the language menu, the About and Credits dialogs, the back
// button, and the dialogs the screen deletes when it goes.

#include "MainComponent.h"
#include "i18n/Languages.h"
#include "i18n/Translation.h"
#include "library/Library.h"
#include "look/DialogPlacement.h"
#include "look/Theme.h"
#include "settings/AboutPanel.h"
#include "settings/CreditsPanel.h"
#include "sound/InstrumentCatalogue.h"

namespace mv
{
namespace
{
/** A dialog window of the screen's own: dark, centred on the screen, closed by Escape. */
juce::DialogWindow* launchPanel (juce::Component* screen, const juce::String& title, juce::Component* panel,
                                 bool resizable)
{
    // Without a display the framework would fail deep inside window creation.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        delete panel;
        return nullptr;
    }
    const auto size = panel->getBounds();
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = theme::darkBackground;
    options.content.setOwned (panel);
    options.componentToCentreAround = screen;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;
    auto* window = options.launchAsync();
    if (window != nullptr)
    {
        // The framework sizes the window for its own title bar before switching to the native
        // one, which leaves the content larger than asked: give it back its own size.
        window->setContentComponentSize (size.getWidth(), size.getHeight());
        window->centreAroundComponent (screen, window->getWidth(), window->getHeight());
        keepOnScreen (*window);
    }
    return window;
}

/** Ends the modal state of the dialog window around the panel, which then deletes itself. */
void closeDialogOf (juce::Component& panel)
{
    if (auto* window = panel.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

bool bringToFront (juce::DialogWindow* window)
{
    if (window == nullptr)
        return false;
    window->toFront (true);
    return true;
}
} // namespace

//==============================================================================
juce::PopupMenu MainComponent::languageMenu()
{
    juce::PopupMenu menu;
    const auto current = i18n::currentLanguage();
    const auto& languages = i18n::uiLanguages();
    for (size_t row = 0; row < languages.size(); ++row)
        menu.addItem ((int) row + 1, languages[row].nativeName, true, languages[row].code == current);
    return menu;
}

void MainComponent::showLanguageMenu()
{
    juce::Component::SafePointer<MainComponent> screen (this);
    languageMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&languageButton),
                                  [screen] (int id)
                                  {
                                      if (screen != nullptr)
                                          screen->chooseLanguage (id);
                                  });
}

void MainComponent::chooseLanguage (int itemId)
{
    const auto& languages = i18n::uiLanguages();
    if (itemId < 1 || itemId > (int) languages.size())
        return;
    const auto code = languages[(size_t) itemId - 1].code;
    if (code == i18n::currentLanguage() || !i18n::setLanguage (code))
        return;
    // The window rebuilds the whole screen in the new language; this screen goes then.
    if (languageChanged)
        languageChanged (code);
}

MainComponent::Handover MainComponent::handover() const
{
    Handover h;
    const int index = songBox.getSelectedId() - 1;
    h.songIndex = index;
    // Songs after the fixed ones (files, library pieces, takes, edited scores) exist only in
    // this screen: they go over as copies, with where they came from.
    if (index < 0 || index >= fixedSongCount)
    {
        h.song = index < (int) songs.size() && index >= 0 ? songs[(size_t) index] : lesson.song;
        h.fromLibrary = librarySongs.count (index) > 0;
        for (const auto& [piece, song] : pieceSongs)
            if (song == index)
                h.pieceIndex = piece;
        if (const auto file = learnerFiles.find (index); file != learnerFiles.end())
            h.learnerFile = file->second;
    }
    if (libraryLoaded)
        h.library = library;
    h.speedPercent = speedSlider.getValue();
    h.loopPasses = loopPasses;
    return h;
}

void MainComponent::takeOver (const Handover& h)
{
    if (h.library)
    {
        // Search texts hold translated words: they are made again in this screen's language.
        library = *h.library;
        library.reindex();
        libraryLoaded = true;
    }
    if (h.song)
    {
        // Known before the song is selected, so that the edit button already follows the rule.
        const int index = (int) songs.size();
        rememberSongFile (index, h.learnerFile);
        if (h.library && h.pieceIndex >= 0 && h.pieceIndex < (int) library.pieces.size())
            pieceSongs[h.pieceIndex] = index;
        openSong (*h.song, h.fromLibrary);
    }
    else
    {
        selectSong (h.songIndex);
    }
    speedSlider.setValue (h.speedPercent, juce::sendNotificationSync);
    loopPasses = juce::jlimit (1, 20, h.loopPasses);
    updateLoopFlag();
}

//==============================================================================
void MainComponent::showAbout()
{
    if (bringToFront (aboutWindow))
        return;

    auto* app = juce::JUCEApplication::getInstance();
    auto* panel = new AboutPanel (app != nullptr ? app->getApplicationVersion() : juce::String());
    juce::Component::SafePointer<MainComponent> screen (this);
    panel->onCredits = [screen]
    {
        if (screen != nullptr)
            screen->showCredits();
    };
    panel->onClose = [panel] { closeDialogOf (*panel); };
    aboutWindow = launchPanel (this, tr ("À propos"), panel, false);
}

juce::Rectangle<int> MainComponent::creditsPanelBounds (int screenWidth, int screenHeight)
{
    return { juce::jlimit (420, 700, screenWidth - 60), juce::jlimit (360, 640, screenHeight - 60) };
}

void MainComponent::showCredits()
{
    if (bringToFront (creditsWindow))
        return;

    // A missing "CREDITS.txt" leaves the score credits empty.
    const auto scores = CreditsPanel::bulletText (shippedLibraryFolder().getChildFile ("CREDITS.txt"));
    const auto size = creditsPanelBounds (getWidth(), getHeight());
    auto* panel = new CreditsPanel (CreditsPanel::standardSections (instruments::soundCredits(), scores),
                                    size.getWidth(), size.getHeight());
    panel->onClose = [panel] { closeDialogOf (*panel); };
    creditsWindow = launchPanel (this, tr ("Crédits"), panel, true);
}

//==============================================================================
bool MainComponent::closeTopmostPanel()
{
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        modal->exitModalState (0);
        return true;
    }
    if (closeEditorMenu())
        return true;
    if (sidePanelOpen)
    {
        sidePanelOpen = false;
        resized();
        repaint();
    }
    return true;
}

void MainComponent::deleteOwnDialogs()
{
    // The browser holds this screen's library and a callback into it; the others call back
    // too. The framework would delete a dismissed or left-over window only later, after this
    // screen has gone (a rebuild, or its own clean-up at quit).
    libraryWindow.deleteAndZero();
    aboutWindow.deleteAndZero();
    creditsWindow.deleteAndZero();
}
} // namespace mv
